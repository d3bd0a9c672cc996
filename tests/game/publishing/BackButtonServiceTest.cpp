// The back-key dispatcher: the services first, then the handlers from the last registered to the first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../audio/AudioTestSupport.h"
#include "engine/core/GameObject.h"
#include "game/publishing/BackButtonService.h"

namespace {

using audio_test::SoundTest;

// Exercises the back-key dispatch with handlers that leave a trace. A Recorder writes its name to
// a log when asked and gives the fixed answer it was built with, so the log shows both who was
// asked and in which order. Handlers live on the test's stack and are registered by address, and
// they share the fixture's log by reference.
class Recorder : public BackButtonHandler {
 public:
  Recorder(std::string n, bool takes, std::vector<std::string>& log) : name(std::move(n)), takes(takes), log(log) {}
  bool HandleBackButton() override {
    log.push_back(name);
    return takes;
  }
  std::string Description() const override { return name; }
  std::string name;
  bool takes;
  std::vector<std::string>& log;
};

class BackButtonTest : public SoundTest {
 protected:
  void TearDown() override {
    // The flag is static. Left raised, it would make Register and Unregister do nothing in the
    // next test.
    BackButtonService::isApplicationQuitting = false;
    SoundTest::TearDown();
  }
  std::vector<std::string> log;
};

TEST_F(BackButtonTest, LastRegisteredIsAskedFirstAndTheFirstTakerStops) {
  Recorder a("a", true, log), b("b", false, log), c("c", false, log);
  BackButtonService::Register(&a);
  BackButtonService::Register(&b);
  BackButtonService::Register(&c);
  BackButtonService* s = BackButtonService::Instance();
  EXPECT_EQ(s->gameObject()->name(), "BackButtonService");
  EXPECT_TRUE(s->ProcessBackButton());
  // c and b answer false, so the walk goes on to a, whose true makes the whole call true.
  EXPECT_EQ(log, (std::vector<std::string>{"c", "b", "a"}));
  log.clear();
  BackButtonService::Unregister(&a);
  EXPECT_FALSE(s->ProcessBackButton()) << "nobody takes it: logged, the program keeps running";
  EXPECT_EQ(log, (std::vector<std::string>{"c", "b"}));
}

TEST_F(BackButtonTest, DuplicateRegistrationIsKeptAndUnregisterRemovesAll) {
  Recorder a("a", false, log);
  BackButtonService::Register(&a);
  BackButtonService::Register(&a);
  BackButtonService* s = BackButtonService::Instance();
  // Nothing filters repeats, so one key press asks the same handler twice.
  EXPECT_EQ(s->backButtonHandlers.size(), 2u);
  s->ProcessBackButton();
  EXPECT_EQ(log.size(), 2u);
  BackButtonService::Unregister(&a);
  EXPECT_TRUE(s->backButtonHandlers.empty());
}

TEST_F(BackButtonTest, NothingChangesWhileQuitting) {
  Recorder a("a", true, log);
  BackButtonService::Register(&a);
  // Raised only after a is registered, so the list has one entry that a wrongly honoured
  // Unregister would remove.
  BackButtonService::isApplicationQuitting = true;
  Recorder b("b", true, log);
  BackButtonService::Register(&b);
  BackButtonService::Unregister(&a);
  EXPECT_EQ(BackButtonService::Instance()->backButtonHandlers, std::vector<BackButtonHandler*>{&a});
}

TEST_F(BackButtonTest, OneServiceOnly) {
  BackButtonService* s = BackButtonService::Instance();
  EXPECT_EQ(BackButtonService::Instance(), s);
  eng::GameObject::Create("Another")->AddComponent<BackButtonService>();
  EXPECT_EQ(BackButtonService::Instance(), s);
}

}  // namespace
