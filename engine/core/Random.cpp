/*
 * Expands one seed into four words of state and derives every draw from NextU64, which advances
 * that state. Adding, removing or reordering draws therefore changes the values that follow, and
 * the sphere and circle methods use a varying number of draws.
 */
#include "engine/core/Random.h"

#include "engine/core/Engine.h"

namespace eng {

static uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

static inline uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

void Random::InitState(uint64_t seed) {
  uint64_t x = seed;
  // An all-zero state would make NextU64 return 0 forever; SplitMix fills the words so that even
  // seed 0 avoids it.
  for (auto& v : s_) v = SplitMix(x);
}

uint64_t Random::NextU64() {
  uint64_t result = Rotl(s_[1] * 5, 7) * 9;
  uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = Rotl(s_[3], 45);
  return result;
}

int Random::Range(int min, int max) {
  if (max <= min) return min;
  // Widened to 64 bits because max - min can overflow an int.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
  // Multiply-shift keeps it uniform enough for game draws and fully deterministic.
  unsigned __int128 m = static_cast<unsigned __int128>(NextU64()) * span;
  // The high half of the product lies in [0, span): for Range(0, 10), a draw of 2^63 gives 5.
  return static_cast<int>(min + static_cast<int64_t>(m >> 64));
}

float Random::value() {
  // 24 random bits over [0, 2^24], so both ends are reachable.
  uint32_t bits = static_cast<uint32_t>(NextU64() >> 40);
  return static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
}

float Random::Range(float min, float max) { return min + (max - min) * value(); }

Vec3 Random::insideUnitSphere() {
  for (;;) {
    Vec3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
    // Redrawing points outside the sphere, rather than scaling them in, keeps the density even.
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

Vec2 Random::insideUnitCircle() {
  for (;;) {
    Vec2 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

Vec3 Random::onUnitSphere() {
  for (;;) {
    Vec3 p = insideUnitSphere();
    float l = glm::length(p);
    // Points too near the centre are redrawn, since their length is zero or too small to give a
    // good direction.
    if (l > 1e-3f) return p / l;
  }
}

Random& Random::Global() {
  static Random fallback(1);
  Engine* e = Engine::Current();
  return e ? e->random() : fallback;
}

}  // namespace eng
