/*
 * Keeps one shared set of counters and files timed draws into it.
 */
#include "engine/render/RenderStats.h"

#include <cstdio>

namespace eng {

RenderStats& RenderStats::Get() {
  static RenderStats stats;
  return stats;
}

void RenderStats::CountDraw(double ms, const std::string& what) {
  // Exactly 0.5 ms is no stall; a "tree" draw of 1.26 ms appends "tree 1.3".
  if (ms > 0.5) {
    ++stalls;
    stallMs += ms;
    char buf[32];
    std::snprintf(buf, sizeof buf, " %.1f", ms);
    if (!stalledDraws.empty()) stalledDraws += ", ";
    stalledDraws += what + buf;
  }
  if (ms > slowestDrawMs) {
    slowestDrawMs = ms;
    slowestDraw = what;
  }
}

}  // namespace eng
