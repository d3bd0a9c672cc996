#include "app/showcase/ShowcaseActor.h"

#include <cmath>

#include "engine/core/Engine.h"

namespace showcase {

using namespace eng;

void ShowcaseActor::Update() {
  const float t = static_cast<float>(Engine::Get().time().time) * speed + phase;
  const float hop = std::fabs(std::sin(t * 2.0f)) * 0.35f;
  const Vec3 pos = home + Vec3(std::sin(t) * swing, hop, std::cos(t * 0.7f) * swing * 0.3f);
  transform()->SetPosition(pos);
  const float dt = Engine::Get().time().deltaTime;
  const Vec3 vel = hasLast_ && dt > 0 ? (pos - last_) / dt : Vec3(0);
  last_ = pos;
  hasLast_ = true;
  // Bones lean against the sideways motion and squash a little on landing: the soft-sausage look.
  for (size_t i = 1; i < bones.size(); ++i)
    if (Transform* b = bones[i].get()) {
      const float k = float(i) / bones.size();
      b->SetLocalRotation(Euler(std::sin(t * 2.3f + i) * 6.0f * k, 0, -vel.x * 5.0f * k + std::sin(t * 1.7f) * 5.0f));
    }
  if (SkinnedMeshRenderer* r = body.get()) {
    r->wobbleMotion = vel * 0.12f;
    r->wobbleAmount = 1.0f;
  }
  if (mouth) {
    // The strip holds four expressions stacked vertically; an offset of a quarter picks the next.
    const int expr = static_cast<int>(t * 0.8f) % 4;
    mouth->SetMainTextureOffset(Vec2(0, expr * 0.25f));
  }
}

}  // namespace showcase
