/*
 * Computes the characters' poses from formulas, so no keyframes are stored. RegisterCharacterClips
 * resolves the bones once and gives the library one lambda per clip, with a name and a length. The
 * lambdas capture the bone numbers by value, so they outlive the call, and they keep nothing
 * between frames: the same time gives the same pose.
 */
#include "game/characters/CharacterClips.h"

#include <cmath>

#include "engine/core/Math.h"

namespace {

using namespace eng;

constexpr float kTau = 2.0f * kPi;

// `phase` counts in cycles, not radians: 0.5 inverts the wave and 0.25 starts it at its peak.
float Wave(float t, float period, float phase = 0) { return std::sin(kTau * (t / period + phase)); }
// 0 → 1 → 0 over [a, b], smooth at both ends.
float Bump(float t, float a, float b) {
  if (t <= a || t >= b) return 0;
  return std::sin(kPi * (t - a) / (b - a));
}
// An eased step from 0 at `a` to 1 at `b` that holds its end values outside, so several can be
// summed into one curve. `a` and `b` must differ, as their distance is the divisor.
float Smooth(float t, float a, float b) {
  float x = Clamp01((t - a) / (b - a));
  return x * x * (3 - 2 * x);
}

// A negative amount flattens. 0.2 gives 1.2 in height and 0.9 in both widths, a volume of 0.972,
// so the volume holds only roughly and for small amounts.
void Squash(AnimPose& p, BoneId bone, float amount) {
  // Volume-keeping squash: taller is thinner.
  p.ScaleBy(bone, Vec3(1 - 0.5f * amount, 1 + amount, 1 - 0.5f * amount));
}

}  // namespace

void RegisterCharacterClips(eng::AnimClipLibrary& lib) {
  using namespace eng;
  // The bones are resolved to their numbers once, here; the clips index poses by number every frame.
  const BoneId body = BoneIdOf("Body"), head = BoneIdOf("Head"), armL = BoneIdOf("ArmL"), armR = BoneIdOf("ArmR"),
               legL = BoneIdOf("LegL"), legR = BoneIdOf("LegR"), self = BoneIdOf("");
  lib.Register("Idle", 2.0f, [=](AnimPose& p, float t, const AnimParams&) {
    Squash(p, body, 0.05f * Wave(t, 2.0f));
    p.Translate(head, Vec3(0, 0.02f * Wave(t, 2.0f, 0.1f), 0));
    p.Rotate(armL, Vec3(0, 0, 6 + 4 * Wave(t, 2.0f)));
    p.Rotate(armR, Vec3(0, 0, -6 - 4 * Wave(t, 2.0f)));
  });

  // The absolute value makes two hops out of one 0.5 s stride, one for each leg. Each arm swings
  // against the leg of its own side.
  lib.Register("Run", 0.5f, [=](AnimPose& p, float t, const AnimParams&) {
    float s = Wave(t, 0.5f);
    p.Translate(body, Vec3(0, 0.08f * std::fabs(Wave(t, 0.5f)), 0));
    p.Rotate(body, Vec3(12, 0, 4 * s));
    Squash(p, body, -0.14f * std::fabs(s));
    p.Rotate(legL, Vec3(40 * s, 0, 0));
    p.Rotate(legR, Vec3(-40 * s, 0, 0));
    p.Rotate(armL, Vec3(-35 * s, 0, 10));
    p.Rotate(armR, Vec3(35 * s, 0, -10));
  });

  lib.Register(
      "Swing", 0.6f,
      [=](AnimPose& p, float t, const AnimParams&) {
        // Wind up, strike through, settle.
        float yaw = -40 * Smooth(t, 0, 0.15f) + 140 * Smooth(t, 0.15f, 0.3f) - 100 * Smooth(t, 0.35f, 0.6f);
        // The three steps sum to zero, so the body ends where it began: -40 at 0.15 s, +100 from
        // 0.3 to 0.35 s, 0 at 0.6 s.
        p.Rotate(body, Vec3(0, yaw, 0));
        p.Rotate(armR, Vec3(-80 * Bump(t, 0.05f, 0.5f), 0, -60 * Bump(t, 0.1f, 0.45f)));
        Squash(p, body, 0.16f * Bump(t, 0.15f, 0.35f));
      },
      false);

  auto hit = [=](float lean) {
    return [=](AnimPose& p, float t, const AnimParams&) {
      // The decay moves the peak forward, to about 0.59 near 0.15 s, so a lean of 30 reaches some
      // 18 degrees.
      float k = Bump(t, 0, 0.4f) * std::exp(-3 * t);
      p.Rotate(body, Vec3(lean * k, 0, 0));
      // Flattened by the blow, then springing back taller before it settles.
      Squash(p, body, -0.3f * Bump(t, 0, 0.15f) + 0.14f * Bump(t, 0.12f, 0.32f));
      p.Rotate(head, Vec3(lean * 0.6f * k, 0, 0));
      p.Rotate(armL, Vec3(0, 0, 50 * k));
      p.Rotate(armR, Vec3(0, 0, -50 * k));
    };
  };
  lib.Register("HitFront", 0.4f, hit(-30), false);
  lib.Register("HitBack", 0.4f, hit(30), false);

  lib.Register(
      "Drown", 2.0f,
      [=](AnimPose& p, float t, const AnimParams&) {
        p.Translate(body, Vec3(0, -1.5f * Smooth(t, 0.2f, 2.0f), 0));
        p.Rotate(body, Vec3(0, 0, 10 * Wave(t, 0.4f)));
        p.Rotate(armL, Vec3(0, 0, 150 + 20 * Wave(t, 0.25f)));
        // The half-cycle phase flips the sign, so one arm rises while the other falls.
        p.Rotate(armR, Vec3(0, 0, -150 - 20 * Wave(t, 0.25f, 0.5f)));
      },
      false);

  lib.Register("Fall", 1.0f, [=](AnimPose& p, float t, const AnimParams&) {
    p.Rotate(body, Vec3(20 * Wave(t, 1.0f), 0, 15 * Wave(t, 0.5f)));
    p.Rotate(armL, Vec3(60 * Wave(t, 0.3f), 0, 120));
    p.Rotate(armR, Vec3(-60 * Wave(t, 0.3f), 0, -120));
    p.Rotate(legL, Vec3(45 * Wave(t, 0.35f), 0, 0));
    p.Rotate(legR, Vec3(-45 * Wave(t, 0.35f), 0, 0));
  });

  lib.Register("Dance1", 1.0f, [=](AnimPose& p, float t, const AnimParams&) {  // hop
    float h = std::fabs(Wave(t, 1.0f));
    p.Translate(body, Vec3(0, 0.25f * h, 0));
    // Runs from -0.05 on the ground (flattened) to +0.05 at the top of the hop (stretched).
    Squash(p, body, 0.1f * h - 0.05f);
    p.Rotate(armL, Vec3(0, 0, 140 * h));
    p.Rotate(armR, Vec3(0, 0, -140 * h));
  });
  lib.Register("Dance2", 1.0f, [=](AnimPose& p, float t, const AnimParams&) {  // sway
    p.Rotate(body, Vec3(0, 0, 18 * Wave(t, 1.0f)));
    p.Rotate(head, Vec3(0, 0, -10 * Wave(t, 1.0f)));
    p.Rotate(armL, Vec3(0, 0, 90 + 30 * Wave(t, 0.5f)));
    p.Rotate(armR, Vec3(0, 0, -90 + 30 * Wave(t, 0.5f)));
  });
  lib.Register("Dance3", 1.0f, [=](AnimPose& p, float t, const AnimParams&) {  // spin
    // One whole turn over the clip's length, so its end meets its start.
    p.Rotate(body, Vec3(0, 360 * t, 0));
    Squash(p, body, 0.06f * Wave(t, 0.5f));
  });
  lib.Register("Dance4", 1.0f, [=](AnimPose& p, float t, const AnimParams&) {  // wiggle
    p.Translate(body, Vec3(0.1f * Wave(t, 0.5f), 0, 0));
    p.Rotate(body, Vec3(0, 25 * Wave(t, 0.5f, 0.25f), 0));
    p.Rotate(legL, Vec3(30 * Wave(t, 0.5f), 0, 0));
    p.Rotate(legR, Vec3(30 * Wave(t, 0.5f, 0.5f), 0, 0));
  });
  lib.Register("Dance5", 1.0f, [=](AnimPose& p, float t, const AnimParams&) {  // wave
    p.Rotate(armR, Vec3(0, 0, -150 + 25 * Wave(t, 0.5f)));
    p.Rotate(armL, Vec3(0, 0, 20));
    Squash(p, body, 0.04f * Wave(t, 1.0f));
    p.Rotate(head, Vec3(0, 15 * Wave(t, 1.0f), 0));
  });

  lib.Register("Spin", 0.5f, [=](AnimPose& p, float t, const AnimParams&) {
    // 720 degrees a second for 0.5 s is again one whole turn.
    p.Rotate(body, Vec3(0, 720 * t, 0));
    p.Rotate(armL, Vec3(0, 0, 90));
    p.Rotate(armR, Vec3(0, 0, -90));
  });

  // Scales the animator's own object, so it needs no rig: 1 at the start, 1.3 at 0.15 s, 1 at the
  // end.
  lib.Register(
      "Bounce", 0.3f,
      [=](AnimPose& p, float t, const AnimParams&) { p.ScaleBy(self, Vec3(1 + 0.3f * Bump(t, 0, 0.3f))); }, false);
}
