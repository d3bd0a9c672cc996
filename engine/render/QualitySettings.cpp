/*
 * Keeps one process-wide state: an editable copy of the level table, the index in use, a requested
 * resolution and a revision counter. Setters change that state and raise the counter, and
 * RenderSize turns it into framebuffer dimensions for a given screen.
 */
#include "engine/render/QualitySettings.h"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {

const std::vector<QualityLevel> kLevels = {
    {"Very Low", 16, 0, 0.5f, 0},  {"Low", 32, 0, 0.75f, 0},       {"Medium", 32, 2, 1.0f, 512},
    {"High", 64, 2, 1.0f, 512},    {"Very High", 64, 4, 1.0f, 1024}, {"Ultra", 128, 4, 1.0f, 1024},
};

struct State {
  std::vector<QualityLevel> levels = kLevels;
  int level = static_cast<int>(kLevels.size()) - 1;
  int reqW = 0, reqH = 0;
  bool fullscreen = false;
  unsigned revision = 0;
};

State& S() {
  static State s;
  return s;
}

}  // namespace

const std::vector<QualityLevel>& QualitySettings::levels() { return S().levels; }
int QualitySettings::GetQualityLevel() { return S().level; }

void QualitySettings::SetQualityLevel(int level) {
  const int l = std::clamp(level, 0, static_cast<int>(kLevels.size()) - 1);
  // Choosing the level already in use leaves the revision alone, so it does not count as a change.
  if (l == S().level) return;
  S().level = l;
  ++S().revision;
}

const QualityLevel& QualitySettings::current() { return S().levels[static_cast<size_t>(S().level)]; }

void QualitySettings::SetAntiAliasing(int samples) {
  // Edits the state's copy and not kLevels, so the count stays with this level when another is
  // selected, and Reset can restore it.
  QualityLevel& l = S().levels[static_cast<size_t>(S().level)];
  const int s = samples > 1 ? samples : 0;
  if (l.antiAliasing == s) return;
  l.antiAliasing = s;
  ++S().revision;
}
unsigned QualitySettings::revision() { return S().revision; }

void QualitySettings::SetResolution(int width, int height, bool fullscreen) {
  S().reqW = std::max(width, 0);
  S().reqH = std::max(height, 0);
  S().fullscreen = fullscreen;
  ++S().revision;
}

int QualitySettings::requestedWidth() { return S().reqW; }
int QualitySettings::requestedHeight() { return S().reqH; }
bool QualitySettings::fullscreen() { return S().fullscreen; }

void QualitySettings::RenderSize(int screenW, int screenH, int& outW, int& outH) {
  screenW = std::max(screenW, 1);
  screenH = std::max(screenH, 1);
  // Both sides must be requested: after asking for 800 x 0 the render scale still decides.
  if (S().reqW > 0 && S().reqH > 0) {
    outW = std::min(S().reqW, screenW);
    outH = std::min(S().reqH, screenH);
  } else {
    const float s = std::clamp(current().renderScale, 0.1f, 1.0f);
    // A 1280 x 720 screen at scale 0.75 gives 960 x 540.
    outW = static_cast<int>(std::lround(screenW * s));
    outH = static_cast<int>(std::lround(screenH * s));
  }
  outW = std::max(outW, 1);
  outH = std::max(outH, 1);
}

void QualitySettings::Reset() {
  // The revision carries on across a reset; starting again at 0 could repeat a number a reader has
  // already seen and hide the change.
  const unsigned rev = S().revision;
  S() = State{};
  S().revision = rev + 1;
}

}  // namespace eng
