#include "engine/core/Engine.h"
int main() {
  eng::Engine e;
  e.RunFrames(10, 1.0f / 60);
  return 0;
}
