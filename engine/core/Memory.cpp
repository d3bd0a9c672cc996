#include "engine/core/Memory.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace eng {

void ReleaseFreeHeap() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

}  // namespace eng
