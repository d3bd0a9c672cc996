#pragma once

#include <cstdint>
#include <string>

namespace eng {

/// Counts of the costly things a frame asked of the GL, reset by whoever reads them (the render benchmark reads
/// them per frame to tell what the slow frames did).
struct RenderStats {
  int meshUploads = 0;
  int64_t meshUploadBytes = 0;
  int textureUploads = 0;
  int64_t textureUploadBytes = 0;
  int shaderCompiles = 0;
  int stillShadowRebuilds = 0;
  int batchUploads = 0;
  /// Draw calls that held the program up (over half a millisecond of wall time: the GL stopped to finish queued
  /// work), their total time and the slowest one.
  int stalls = 0;
  double stallMs = 0;
  double slowestDrawMs = 0;
  std::string slowestDraw;
  /// Every stalled draw in order, "name ms" separated by commas: where in the frame the program waited.
  std::string stalledDraws;

  /// Counts one renderer or overlay draw that took `ms` of wall time.
  void CountDraw(double ms, const std::string& what);

  /// When set, the render system times each draw (a profiling aid: off in the game).
  static inline bool timeDraws = false;

  static RenderStats& Get();
  static void Reset() { Get() = RenderStats{}; }
};

}  // namespace eng
