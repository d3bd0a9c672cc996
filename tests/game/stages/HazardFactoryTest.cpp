// The hazard registry: registered builders get the stage's hazard entries, unknown types build nothing and warn
// once, and props with a loop rule are handed to the "PropActivator" builder.
#include <gtest/gtest.h>

#include "engine/core/Transform.h"
#include "game/stages/HazardFactory.h"
#include "game/stages/StageBuilder.h"
#include "game/stages/TrapBuilders.h"
#include "tests/game/stages/StageTestSupport.h"

namespace {

using stage_test::LogRecorder;

/// Removes the test's own registrations afterwards.
class HazardFactoryTest : public stage_test::StageTest {
 protected:
  // The first test's builder writes into a local variable of the test body, so it must not stay
  // registered once that body has returned. This runs after a failed ASSERT too, and drops both
  // names whichever test ran.
  void TearDown() override {
    UnregisterHazard("TestSaw");
    UnregisterHazard("NeverRegistered");
    StageTest::TearDown();
  }
};

TEST_F(HazardFactoryTest, ARegisteredBuilderGetsTheEntryAndTheParent) {
  eng::GameObject* parent = eng::GameObject::Create("Hazards");
  std::string seenSpeed;
  RegisterHazard("TestSaw", [&](const eng::ContentValue& entry, eng::Transform* p) {
    // The text stays empty if the builder is never called, so the later comparison with "7" proves
    // both the call and the entry it was given.
    seenSpeed = std::to_string(entry.Int("speed"));
    return eng::GameObject::Create("Saw", p);
  });
  eng::ContentFile file = eng::Content::Parse("test.json", R"({"type": "TestSaw", "speed": 7})");
  eng::GameObject* saw = BuildHazard("TestSaw", file.root(), parent->transform());
  ASSERT_NE(saw, nullptr);
  EXPECT_EQ(saw->transform()->parent(), parent->transform());
  EXPECT_EQ(seenSpeed, "7");
  EXPECT_TRUE(HasHazard("TestSaw"));
  const auto names = RegisteredHazards();
  EXPECT_NE(std::find(names.begin(), names.end(), "TestSaw"), names.end());
}

TEST_F(HazardFactoryTest, AnUnknownTypeBuildsNothingAndWarnsOnce) {
  // Recording starts before the first build, because only that one is expected to warn.
  LogRecorder log(eng::log::Level::Warning);
  eng::ContentFile file = eng::Content::Parse("test.json", R"({"type": "NeverRegistered"})");
  EXPECT_EQ(BuildHazard("NeverRegistered", file.root(), nullptr), nullptr);
  EXPECT_EQ(BuildHazard("NeverRegistered", file.root(), nullptr), nullptr);
  int warnings = 0;
  // Each comparison adds 0 or 1, so this counts the lines naming the type and leaves unrelated
  // warnings out.
  for (const auto& l : log.lines) warnings += l.find("NeverRegistered") != std::string::npos;
  EXPECT_EQ(warnings, 1);
  // Registering it later makes it build.
  RegisterHazard("NeverRegistered",
                 [](const eng::ContentValue&, eng::Transform* p) { return eng::GameObject::Create("Late", p); });
  // The same name was refused twice above, so a failed lookup must not be remembered as final.
  EXPECT_NE(BuildHazard("NeverRegistered", file.root(), nullptr), nullptr);
}

TEST_F(HazardFactoryTest, AStageHandsItsHazardsAndLoopPropsToTheBuilders) {
  const bool hadActivator = HasHazard("PropActivator");
  std::vector<std::string> activated;
  RegisterHazard("PropActivator", [&](const eng::ContentValue& entry, eng::Transform* prop) {
    activated.push_back(prop->gameObject()->name() + ":" + entry.String("activationType"));
    // Returns the prop's own object, as an activator works on a prop that already exists instead
    // of creating one.
    return prop->gameObject();
  });
  auto stages = Stages::Shared();
  const StageTemplate* t = stages->FindLayout(StageTheme::Kitchen, "Kitchen_Counter");
  ASSERT_NE(t, nullptr);
  int expected = 0;
  // The null check has to come first, since pieces without a loop rule carry no activation.
  // "AlwaysOn" pieces are left out because the stage is expected to hand over no activator entry
  // for them.
  for (const StagePiece& p : t->layout->pieces) expected += p.activation && p.activation->activationType != "AlwaysOn";
  // With no loop props in the layout, the count below would match at 0 and prove nothing.
  ASSERT_GT(expected, 0);
  eng::GameObject* root = BuildStage(t->layout);
  // The recording builder refers to the local list, so it goes as soon as the stage is built.
  UnregisterHazard("PropActivator");
  if (hadActivator) RegisterTrapHazards();  // puts the real one back
  EXPECT_EQ(static_cast<int>(activated.size()), expected);
  EXPECT_NE(std::find(activated.begin(), activated.end(), "Tomato:Alternate"), activated.end());
  EXPECT_NE(std::find(activated.begin(), activated.end(), "Jar:LoopBased"), activated.end());
  EXPECT_NE(root->transform()->Find("Hazards"), nullptr);
}

}  // namespace
