#include "engine/render/RenderStats.h"

namespace eng {

RenderStats& RenderStats::Get() {
  static RenderStats stats;
  return stats;
}

void RenderStats::CountDraw(double ms, const std::string& what) {
  if (ms > 0.5) {
    ++stalls;
    stallMs += ms;
  }
  if (ms > slowestDrawMs) {
    slowestDrawMs = ms;
    slowestDraw = what;
  }
}

}  // namespace eng
