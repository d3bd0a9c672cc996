// The scene helpers on a headless engine with a fixed frame time: timed ones at time scales 1 and 0.5 and under
// deactivation, the markers under a growing parent, the spins, the scrolling mask, the blinker and the three wait
// conditions inside real routines.
#include <gtest/gtest.h>

#include <memory>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/helpers/TimedHelpers.h"
#include "game/helpers/TransformHelpers.h"
#include "game/helpers/VisualHelpers.h"
#include "game/helpers/WaitConditions.h"
#include "tests/support/GameEngineTest.h"

namespace {

// Unscaled length of one frame, 50 frames to the second. At time scale 0.5 each frame moves game
// time by 0.01 s.
constexpr float kHelperDt = 0.02f;

// Runs each test once per time scale, given as the parameter. Tests state their waits in game time
// and convert them with Wall, so the same expectations hold at every scale.
class HelperComponentsTest : public test_support::GameEngineTest, public ::testing::WithParamInterface<float> {
 protected:
  float scale() const { return GetParam(); }
  // The base set-up runs first, so the scale is set last and applies to the whole test.
  void SetUp() override {
    GameEngineTest::SetUp();
    eng::Time::SetTimeScale(scale());
  }
  /// Runs frames for `seconds` of unscaled time.
  void Run(double seconds) { engine.RunSeconds(seconds, kHelperDt); }
  /// Unscaled seconds it takes for `scaled` seconds of game time to pass.
  double Wall(double scaled) const { return scaled / scale(); }
};

// Four helpers share a delay of 1 s and are checked on both sides of it, at 0.9 s and at 1.1 s of
// game time. The margin of 0.1 s is several frames wide, so rounding to whole frames does not
// matter.
TEST_P(HelperComponentsTest, TimedHelpersActAfterTheirScaledTime) {
  auto* target = eng::GameObject::Create("target");
  target->SetActive(false);
  auto* delayed = eng::GameObject::Create("delayed")->AddComponent<DelayedEnable>();
  delayed->delayTime = 1.0f;
  delayed->obj = target;
  eng::GameObject* doomed = eng::GameObject::Create("doomed");
  doomed->AddComponent<DestroyTimed>()->destroyTime = 1.0f;
  // A weak reference that turns false once its object is destroyed. The plain pointer could not
  // tell that, nor be used afterwards.
  eng::Ref<eng::GameObject> doomedRef(doomed);
  // Authored values are in place before the object is enabled.
  eng::GameObject* flash = eng::GameObject::Create("flash");
  flash->SetActive(false);
  flash->AddComponent<DisableTimed>()->disableAfterSeconds = 1.0f;
  flash->SetActive(true);
  int raised = 0;
  eng::GameObject* onObj = eng::GameObject::Create("onEnabled");
  // Switched off while it is being set up, as its wait starts on enabling: the delay and the
  // listener must be there before SetActive(true).
  onObj->SetActive(false);
  auto* onEnabled = onObj->AddComponent<OnEnabled>();
  onEnabled->enableDelayTime = 1.0f;
  onEnabled->Enable.Add([&] { ++raised; });
  onObj->SetActive(true);

  Run(Wall(0.9));
  EXPECT_EQ(raised, 0);
  EXPECT_FALSE(target->activeSelf());
  EXPECT_TRUE(doomedRef);
  EXPECT_TRUE(flash->activeSelf());
  Run(Wall(0.2));
  EXPECT_TRUE(target->activeSelf());
  EXPECT_FALSE(doomedRef) << "destroyed after its time";
  EXPECT_FALSE(flash->activeSelf());
  EXPECT_EQ(raised, 1);
}

// Two helpers on one object, with waits of 1 s and 0.5 s. At 0.6 s the event has been raised and
// the object is still on; from there the test switches it off, on again, and pauses it.
TEST_P(HelperComponentsTest, DisableTimedAndOnEnabledStartAgainWhenReenabledAndHoldWhilePaused) {
  eng::GameObject* flash = eng::GameObject::Create("flash");
  flash->SetActive(false);
  flash->AddComponent<DisableTimed>()->disableAfterSeconds = 1.0f;
  auto* on = flash->AddComponent<OnEnabled>();
  on->enableDelayTime = 0.5f;
  int raised = 0;
  on->Enable.Add([&] { ++raised; });
  flash->SetActive(true);
  Run(Wall(0.6));
  EXPECT_EQ(raised, 1);
  // Switched off half way: its wait stops with it, and a new enabling waits the whole time again.
  flash->SetActive(false);
  Run(Wall(2.0));
  flash->SetActive(true);
  // Had the first wait gone on from its 0.6 s, the object would be off after another 0.4 s. Being
  // still on at 0.9 s shows that the full second began anew, and the second event shows the same
  // for OnEnabled.
  Run(Wall(0.9));
  EXPECT_TRUE(flash->activeSelf());
  EXPECT_EQ(raised, 2);
  // Paused, nothing moves.
  eng::Time::SetTimeScale(0);
  // Plain seconds, without Wall: at scale 0 no amount of real time adds up to game time.
  Run(3.0);
  EXPECT_TRUE(flash->activeSelf());
  eng::Time::SetTimeScale(scale());
  // The 0.9 s from before the pause still count, so 0.2 s more reach 1.1 s and pass the limit of 1
  // s.
  Run(Wall(0.2));
  EXPECT_FALSE(flash->activeSelf());
}

// Both events are raised within the call itself, and PlayIntro also switches on a view that was
// off. What waits is the switching off, 0.6 s after the outro, checked at 0.5 s and at 0.7 s.
TEST_P(HelperComponentsTest, ViewOutroSwitchesTheViewOffAfterItsDelayUnlessToldToStay) {
  auto* view = eng::GameObject::Create("view")->AddComponent<ViewTransitionEvents>();
  auto* stays = eng::GameObject::Create("stays")->AddComponent<ViewTransitionEvents>();
  stays->leaveEnabledAfterOutro = true;
  int intros = 0, outros = 0;
  view->intro.Add([&] { ++intros; });
  view->outro.Add([&] { ++outros; });
  view->gameObject()->SetActive(false);
  view->PlayIntro();
  EXPECT_TRUE(view->gameObject()->activeSelf());
  EXPECT_EQ(intros, 1);
  view->PlayOutro();
  stays->PlayOutro();
  EXPECT_EQ(outros, 1);
  Run(Wall(0.5));
  EXPECT_TRUE(view->gameObject()->activeSelf());
  Run(Wall(0.2));
  EXPECT_FALSE(view->gameObject()->activeSelf()) << "off 0.6 s after the outro";
  EXPECT_TRUE(stays->gameObject()->activeSelf());
}

TEST_P(HelperComponentsTest, BlinkerUsesTheAuthoredValuesAndEndsVisible) {
  eng::GameObject* g = eng::GameObject::Create("blink");
  auto* sr = g->AddComponent<eng::SpriteRenderer>();
  auto* b = g->AddComponent<Blinker>();
  engine.Frame(kHelperDt);
  // Zeros stand for "use the authored values": the fields keep 0.05 s and 0.6 s. The sprite is
  // hidden at once, with no frame in between, so the blinking starts with the dark half.
  b->StartBlink(0, 0);
  EXPECT_FLOAT_EQ(b->blinkInterval, 0.05f);
  EXPECT_FLOAT_EQ(b->blinkDuration, 0.6f);
  EXPECT_FALSE(sr->enabled());
  int toggles = 0;
  bool last = sr->enabled();
  for (int i = 0; i < int(Wall(0.55) / kHelperDt); ++i) {
    engine.Frame(kHelperDt);
    // The comparison adds 1 for each frame on which visibility changed. About ten intervals of
    // 0.05 s fit into the span, so asking for four leaves room for frame rounding.
    toggles += sr->enabled() != last;
    last = sr->enabled();
    EXPECT_TRUE(b->blinking);
  }
  EXPECT_GE(toggles, 4) << "it blinks during its duration";
  // Takes the total past the duration of 0.6 s. The sprite must then be visible whichever half the
  // last interval was in.
  Run(Wall(0.1));
  EXPECT_FALSE(b->blinking);
  EXPECT_TRUE(sr->enabled()) << "the sprite is shown at the end";
}

TEST_P(HelperComponentsTest, TiledMaskScrollsWithGameTimeAndPassesRepeatFromTheStart) {
  // Builds one belt with the same numbers for both modes. The tiling one uses the two scroll
  // speeds; the other moves from the start to the end point within duration, then rests for
  // timeBetweenScrolls. The renderer is returned because the offset is read from its material.
  auto make = [](bool tiling) {
    eng::GameObject* g = eng::GameObject::Create("belt");
    auto* r = g->AddComponent<eng::MeshRenderer>();
    r->SetSharedMaterial(eng::Material::Create("Unlit"));
    auto* s = g->AddComponent<scrollUV>();
    s->isTiling = tiling;
    s->ScrollU = 0.5f;
    s->ScrollV = -1.0f;
    s->uvStartingPoint = {0, 0};
    s->uvEndPoint = {1, 2};
    s->duration = 1.0f;
    s->timeBetweenScrolls = 0.5f;
    return r;
  };
  auto* tiled = make(true);
  auto* pass = make(false);
  Run(Wall(0.5));
  // The tiled offset is the game time itself multiplied by the speed, not a sum kept by the
  // component, so it is compared with the engine's clock.
  const float t = eng::Time::time();
  const eng::Vec2 o = tiled->material()->GetTextureOffset(scrollUV::kProperty);
  EXPECT_NEAR(o.x, t * 0.5f, 1e-4f);
  EXPECT_NEAR(o.y, -t, 1e-4f);
  // Half way through the 1 s pass, x should be near 0.5. The bounds are wide, while the line to
  // (1, 2) is checked closely through y being twice x.
  const eng::Vec2 mid = pass->material()->GetTextureOffset(scrollUV::kProperty);
  EXPECT_GT(mid.x, 0.3f);
  EXPECT_LT(mid.x, 0.7f);
  EXPECT_NEAR(mid.y, 2 * mid.x, 1e-4f) << "a straight line from the start to the end point";
  // Now at 1.2 s: the pass ended at 1.0 s and the rest lasts until 1.5 s, so the offset stands
  // exactly on the end point.
  Run(Wall(0.7));
  EXPECT_EQ(pass->material()->GetTextureOffset(scrollUV::kProperty), eng::Vec2(1, 2)) << "held at the end";
  // At 1.65 s the second pass has run for about 0.15 s, so x is small again instead of going on
  // beyond 1.
  Run(Wall(0.45));
  EXPECT_LT(pass->material()->GetTextureOffset(scrollUV::kProperty).x, 0.2f) << "a new pass from the start";
}

// At scale 1 game time and real time are the same, so a helper counting the wrong one would go
// unnoticed. Scale 0.5 tells them apart.
INSTANTIATE_TEST_SUITE_P(TimeScales, HelperComponentsTest, ::testing::Values(1.0f, 0.5f));

class HelperComponentsPlainTest : public test_support::GameEngineTest {};

// The helpers undo the parent's scale: at scale 2 the local scale and height are 0.5, at scale 4
// they are 0.25, so the size in the world stays the same. The second round changes the parent
// after the start, which shows that the correction is made again in a later frame.
TEST_F(HelperComponentsPlainTest, MarkersKeepTheirWorldSizeHeightAndAngleUnderAGrowingParent) {
  eng::GameObject* parent = eng::GameObject::Create("character");
  parent->transform()->SetLocalScale({2, 2, 2});
  parent->transform()->SetRotation(eng::Euler(10, 70, -20));
  eng::GameObject* marker = eng::GameObject::Create("marker", parent->transform());
  auto* fr = marker->AddComponent<FixedRotaion>();
  fr->parent = parent;
  eng::GameObject* label = eng::GameObject::Create("label", parent->transform());
  auto* ft = label->AddComponent<FixedTransform>();
  ft->parent = parent;
  engine.Frame(0.02f);
  EXPECT_NEAR(marker->transform()->localScale().x, 0.5f, 1e-5f);
  EXPECT_NEAR(label->transform()->localPosition().y, 0.5f, 1e-5f);
  EXPECT_NEAR(label->transform()->localPosition().x, 0.0f, 1e-5f);
  const eng::Quat want = eng::Euler(45, -45, 0);
  // A quaternion and its negative describe the same rotation, so the absolute dot product is
  // compared with 1 instead of the components.
  EXPECT_NEAR(std::abs(glm::dot(marker->transform()->rotation(), want)), 1.0f, 1e-4f);
  parent->transform()->SetRotation(eng::Euler(0, 200, 0));
  parent->transform()->SetLocalScale({4, 4, 4});
  engine.Frame(0.02f);
  EXPECT_NEAR(marker->transform()->localScale().x, 0.25f, 1e-5f);
  EXPECT_NEAR(std::abs(glm::dot(label->transform()->rotation(), want)), 1.0f, 1e-4f);
  EXPECT_NEAR(label->transform()->localPosition().y, 0.25f, 1e-5f);
}

// Half speed separates the two spins: Rotator follows game time, while Rotate turns by its speed
// on each frame whatever the time scale.
TEST_F(HelperComponentsPlainTest, RotatorTurnsPerSecondAndRotatePerFrame) {
  auto* perSecond = eng::GameObject::Create("a")->AddComponent<Rotator>();
  perSecond->rotationSpeed = {0, 90, 0};
  auto* perFrame = eng::GameObject::Create("b")->AddComponent<Rotate>();
  perFrame->Speed = 1.0f;
  auto* pinned = eng::GameObject::Create("c", perSecond->transform())->AddComponent<ChildStayAtZero>();
  // Moved away from zero on purpose, so that finding it at zero later shows the component at work
  // and not just the starting state.
  pinned->transform()->SetLocalPosition({1, 2, 3});
  eng::Time::SetTimeScale(0.5f);
  for (int i = 0; i < 50; ++i) engine.Frame(0.02f);
  // 1 s unscaled at half speed: 45° for the per-second spin; 50 frames of 1° for the per-frame one.
  EXPECT_NEAR(eng::EulerAngles(perSecond->transform()->rotation()).y, 45.0f, 0.1f);
  EXPECT_NEAR(eng::EulerAngles(perFrame->transform()->rotation()).y, 50.0f, 0.1f);
  EXPECT_EQ(pinned->transform()->localPosition(), eng::Vec3(0));
}

// The first component becomes the shared instance; a later one finds it taken and destroys its own
// object, which is gone after the frame. The weak references make both outcomes readable.
TEST_F(HelperComponentsPlainTest, DontDestroyKeepsTheFirstAndTheSecondDestroysItself) {
  eng::GameObject* first = eng::GameObject::Create("first");
  first->AddComponent<DontDestroy>();
  eng::GameObject* second = eng::GameObject::Create("second");
  second->AddComponent<DontDestroy>();
  eng::Ref<eng::GameObject> a(first), b(second);
  engine.Frame(0.02f);
  EXPECT_TRUE(a);
  EXPECT_FALSE(b);
  EXPECT_EQ(DontDestroy::instance.get(), first->GetComponent<DontDestroy>());
}

// The behaviour is called directly with a made-up state, so no animation has to play. The limit is
// exclusive: 0.8 leaves things as they are and 0.81 acts. What goes off is the whole game object
// of the animator, not just that component.
TEST_F(HelperComponentsPlainTest, DisableOnStateEndSwitchesTheAnimatorOffPastEightyPercent) {
  eng::GameObject* g = eng::GameObject::Create("fx");
  auto* animator = g->AddComponent<eng::Animator>();
  eng::AnimatorStateInfo info;
  info.normalizedTime = 0.8f;
  DisableOnStateEnd::Behaviour().onUpdate(*animator, info);
  EXPECT_TRUE(g->activeSelf());
  info.normalizedTime = 0.81f;
  DisableOnStateEnd::Behaviour().onUpdate(*animator, info);
  EXPECT_FALSE(g->activeSelf());
}

// The alpha of 0.1 is replaced by 1 while red, green and blue are kept. The second colour is there
// to show that it is not the one picked.
TEST_F(HelperComponentsPlainTest, TitleTakesTheFirstColourOpaque) {
  eng::GameObject* g = eng::GameObject::Create("title");
  g->AddComponent<eng::RectTransform>();
  auto* img = g->AddComponent<eng::Image>();
  g->AddComponent<TitleScreenColorChanger>()->colors = {eng::Color(0.2f, 0.4f, 0.6f, 0.1f), eng::Color(1, 0, 0)};
  engine.Frame(0.02f);
  EXPECT_EQ(img->color, eng::Color(0.2f, 0.4f, 0.6f, 1.0f));
}

/// Routines that wait on the three conditions and record the frame they resumed on.
class Waiter : public eng::Component {
 public:
  // Stays at -1 until a routine gets past its wait, as frame counts are not negative.
  int64_t resumedAt = -1;
  // Awaits through a pointer to the base class, the same way as the two below, so that the engine
  // drives the condition inside a real routine.
  eng::Routine Frames(float n) {
    co_await std::shared_ptr<eng::WaitCondition>(std::make_shared<WaitForFrames>(n));
    resumedAt = eng::Time::frameCount();
  }
  eng::Routine Until(std::function<bool()> pred, float timeout) {
    co_await std::shared_ptr<eng::WaitCondition>(std::make_shared<WaitUntilWithTimeout>(std::move(pred), timeout));
    resumedAt = eng::Time::frameCount();
  }
  eng::Routine While(std::function<bool()> pred, float timeout) {
    co_await std::shared_ptr<eng::WaitCondition>(std::make_shared<WaitWhileWithTimeout>(std::move(pred), timeout));
    resumedAt = eng::Time::frameCount();
  }
};

// The wait ends on the first evaluation whose number is greater than the count: the first for 0,
// the fourth for 3, and the third for 2.5, because 3 is above 2.5.
TEST_F(HelperComponentsPlainTest, WaitForFramesEndsOnTheEvaluationAfterItsCount) {
  struct Case {
    float frames;
    int evaluations;
  };
  for (const Case c : {Case{0, 1}, Case{3, 4}, Case{2.5f, 3}}) {
    WaitForFrames w(c.frames);
    // Starts at 1 because the loop's own test already makes one evaluation. Each call moves the
    // counter on, so the condition must not be asked a second time just to look at it.
    int n = 1;
    while (!w.HasCompletedFrames()) ++n;
    EXPECT_EQ(n, c.evaluations) << c.frames;
  }
  auto* waiter = eng::GameObject::Create("w")->AddComponent<Waiter>();
  const int64_t start = eng::Time::frameCount();
  waiter->StartRoutine(waiter->Frames(3));
  for (int i = 0; i < 10; ++i) engine.Frame(0.02f);
  // Evaluated once per later frame: the fourth evaluation is four frames on.
  EXPECT_EQ(waiter->resumedAt, start + 4);
}

// Waiters a and c have predicates that do not change, so their time-outs of 1 s and 0.5 s must end
// them. Waiters b and d depend on flag, with time-outs far beyond the test's length. The lambdas
// hold flag by reference, so the later write reaches them.
TEST_F(HelperComponentsPlainTest, TimeoutWaitsEndOnThePredicateOrTheAccumulatedScaledTime) {
  bool flag = false;
  auto* a = eng::GameObject::Create("a")->AddComponent<Waiter>();
  auto* b = eng::GameObject::Create("b")->AddComponent<Waiter>();
  auto* c = eng::GameObject::Create("c")->AddComponent<Waiter>();
  auto* d = eng::GameObject::Create("d")->AddComponent<Waiter>();
  a->StartRoutine(a->Until([] { return false; }, 1.0f));
  b->StartRoutine(b->Until([&] { return flag; }, 100.0f));
  c->StartRoutine(c->While([] { return true; }, 0.5f));
  d->StartRoutine(d->While([&] { return !flag; }, 100.0f));
  // Paused: the time-outs never end.
  eng::Time::SetTimeScale(0);
  // This is 4 s of real time, well past both short time-outs, so a condition adding up unscaled
  // time would be caught here.
  for (int i = 0; i < 200; ++i) engine.Frame(0.02f);
  EXPECT_EQ(a->resumedAt, -1);
  EXPECT_EQ(c->resumedAt, -1);
  eng::Time::SetTimeScale(0.5f);
  for (int i = 0; i < 40; ++i) engine.Frame(0.02f);  // 0.4 s scaled
  EXPECT_EQ(c->resumedAt, -1);
  // Brings the total to 0.52 s: 52 frames of 0.01 s each. That is past c's limit and still short
  // of a's.
  for (int i = 0; i < 12; ++i) engine.Frame(0.02f);  // past 0.5 s scaled
  EXPECT_NE(c->resumedAt, -1);
  EXPECT_EQ(a->resumedAt, -1);
  // The total is now 1.02 s, just past a's limit.
  for (int i = 0; i < 50; ++i) engine.Frame(0.02f);  // past 1 s scaled
  EXPECT_NE(a->resumedAt, -1);
  EXPECT_EQ(b->resumedAt, -1);
  flag = true;
  // One frame is enough: both predicates are read again during it, and both routines go on within
  // the same frame, not the one after.
  engine.Frame(0.02f);
  EXPECT_EQ(b->resumedAt, eng::Time::frameCount());
  EXPECT_EQ(d->resumedAt, eng::Time::frameCount());
}

}  // namespace
