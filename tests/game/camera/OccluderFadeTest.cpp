// Props between the follow camera and its character fade while they stand in the way and come back after;
// props beside the line of sight, props on other layers and the floor under the character stay as they are.
#include <gtest/gtest.h>

#include <functional>

#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilders.h"
#include "engine/render/MeshRenderer.h"
#include "game/camera/OccluderFade.h"
#include "game/core/Layers.h"
#include "tests/game/camera/CameraTestSupport.h"

namespace camera_test {
namespace {

using eng::Vec3;

class OccluderFadeTest : public CameraTest {
 protected:
  eng::MeshRenderer* Prop(const std::string& name, const Vec3& at, const Vec3& size, int layer) {
    eng::GameObject* g = eng::GameObject::Create(name);
    g->transform()->SetPosition(at);
    g->SetLayer(layer);
    auto* r = g->AddComponent<eng::MeshRenderer>();
    r->mesh = eng::meshes::Box(size);
    r->SetSharedMaterial(shared);
    return r;
  }
  std::shared_ptr<eng::Material> shared = eng::Material::Create("Lit", eng::Color(0.2f, 0.8f, 0.3f, 1));
};

TEST_F(OccluderFadeTest, SegmentBoxTable) {
  struct Case {
    Vec3 a, b, lo, hi;
    bool hit;
  };
  const Case cases[] = {
      {Vec3(0, 5, -5), Vec3(0), Vec3(-1, 1, -3), Vec3(1, 3, -1), true},          // straight through
      {Vec3(0, 5, -5), Vec3(0), Vec3(2, 1, -3), Vec3(4, 3, -1), false},          // beside the line
      {Vec3(0, 5, -5), Vec3(0, 5, -4), Vec3(-1, 1, -3), Vec3(1, 3, -1), false},  // segment ends short of it
      {Vec3(0, 2, -5), Vec3(0, 2, 5), Vec3(-1, 1, -1), Vec3(1, 3, 1), true},     // parallel to two slabs, inside them
  };
  for (const Case& c : cases) EXPECT_EQ(OccluderFade::SegmentHitsBox(c.a, c.b, c.lo, c.hi), c.hit);
}

TEST_F(OccluderFadeTest, APropInTheWayFadesAndComesBack) {
  auto* fade = camObj->GetComponent<OccluderFade>();
  ASSERT_NE(fade, nullptr) << "the game's camera rig fades occluders";
  eng::GameObject* player = eng::GameObject::Create("Player");
  cam->target = player->transform();
  cam->StartFollow();
  Frame(30);
  // The camera looks down at the player from behind (-z) and above: a tall prop just behind the player hides it.
  const Vec3 camPos = camObj->transform()->position();
  const Vec3 between = eng::Lerp(camPos, Vec3(0, 0.9f, 0), 0.7f);
  eng::MeshRenderer* palm = Prop("Palm", between, Vec3(1.0f), layer::kStage);
  eng::MeshRenderer* aside = Prop("Aside", between + Vec3(6, 0, 0), Vec3(1.0f), layer::kStage);
  eng::MeshRenderer* other = Prop("OtherLayer", between, Vec3(1.2f), layer::kDefault);
  eng::MeshRenderer* floor = Prop("Floor", Vec3(0, 0.4f, 0), Vec3(6, 1, 6), layer::kStage);
  Frame(20);
  EXPECT_TRUE(fade->IsFaded(palm));
  EXPECT_NE(palm->sharedMaterial(), shared) << "the faded prop draws with its own see-through material";
  EXPECT_LT(palm->sharedMaterial()->color().a, 0.5f);
  EXPECT_EQ(shared->color().a, 1.0f) << "the shared material stays untouched";
  EXPECT_FALSE(fade->IsFaded(aside));
  EXPECT_FALSE(fade->IsFaded(other));
  EXPECT_FALSE(fade->IsFaded(floor)) << "what the character stands in is not in front of it";

  palm->transform()->SetPosition(between + Vec3(-6, 0, 0));
  Frame(30);
  EXPECT_FALSE(fade->IsFaded(palm));
  EXPECT_EQ(palm->sharedMaterial(), shared) << "back on the shared material once clear";
}

// The world boxes of the props are kept between frames: whatever a box was made from changing (the prop, its
// parent, its mesh's box in place, another prop taking its place in the renderers' list) puts the prop in the
// way at once.
TEST_F(OccluderFadeTest, AKeptBoxNeverOutlivesWhatItWasMadeFrom) {
  auto* fade = camObj->GetComponent<OccluderFade>();
  ASSERT_NE(fade, nullptr);
  eng::GameObject* player = eng::GameObject::Create("Player");
  cam->target = player->transform();
  cam->StartFollow();
  Frame(30);
  const Vec3 between = eng::Lerp(camObj->transform()->position(), Vec3(0, 0.9f, 0), 0.7f);
  const Vec3 aside = between + Vec3(6, 0, 0);
  struct Case {
    const char* what;
    std::function<eng::MeshRenderer*(eng::MeshRenderer*)> putInTheWay;  // returns the prop now in the way
  };
  const Case cases[] = {
      {"the prop moves",
       [&](eng::MeshRenderer* r) {
         r->transform()->SetPosition(between);
         return r;
       }},
      {"its parent moves",
       [&](eng::MeshRenderer* r) {
         eng::GameObject* parent = eng::GameObject::Create("Parent");
         r->transform()->SetParent(parent->transform(), true);
         parent->transform()->SetPosition(between - aside);
         return r;
       }},
      {"its mesh grows in place",
       [&](eng::MeshRenderer* r) {
         for (Vec3& p : r->mesh->positions) p.x *= 14.0f;
         r->mesh->MarkChanged();
         return r;
       }},
      {"another prop takes its place in the list",
       [&](eng::MeshRenderer* r) {
         engine.Destroy(r->gameObject());
         Frame(1);
         return Prop("Next", between, Vec3(1.0f), layer::kStage);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A mesh of its own per case, so growing one changes no other prop.
    eng::MeshRenderer* prop = Prop("Prop", aside, Vec3(1.0f), layer::kStage);
    prop->mesh = eng::meshes::Box(Vec3(1.0f));
    Frame(5);
    ASSERT_FALSE(fade->IsFaded(prop));
    eng::MeshRenderer* now = c.putInTheWay(prop);
    Frame(1);
    EXPECT_TRUE(fade->IsFaded(now));
    engine.Destroy(now->gameObject());
    Frame(30);
    EXPECT_EQ(fade->fadedCount(), 0u);
  }
}

}  // namespace
}  // namespace camera_test
