/*
 * Looks each point up by the bit patterns of its coordinates and calls the wrapped probe only on a
 * miss, so 0.0 and -0.0 are separate points.
 */
#include "game/automation/DangerMemo.h"

#include <bit>

float DangerMemo::operator()(const eng::Vec3& p) {
  const Key k{std::bit_cast<uint32_t>(p.x), std::bit_cast<uint32_t>(p.y), std::bit_cast<uint32_t>(p.z)};
  const auto it = answers_.find(k);
  if (it != answers_.end()) return it->second;
  const float v = probe_(p);
  answers_.emplace(k, v);
  return v;
}

AutoPlayBrain::DangerProbe DangerMemo::Probe() {
  if (!probe_) return {};
  return [this](const eng::Vec3& p) { return (*this)(p); };
}
