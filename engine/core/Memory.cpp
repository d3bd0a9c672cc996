#include "engine/core/Memory.h"

#include <cstdlib>  // defines __GLIBC__ on the GNU C library, which the test below needs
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
