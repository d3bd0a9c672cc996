// The match's event bus: synchronous in-order delivery, and nothing delivered outside the bus's lifetime.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreTestSupport.h"

namespace {

// Drives the static GameEvents bus through its life: Init creates it, Receive and Subscribe attach
// callbacks by message type, Publish runs them before it returns, and Dispose ends delivery. The
// bus is shared static state, so the fixture resets it before and after each test, and a test that
// wants one calls Init itself. Subscriptions are held in local variables because a subscription
// ends with its handle.
class GameEventsTest : public ::testing::Test {
 protected:
  void SetUp() override { core_test::ResetMatchStatics(); }
  void TearDown() override { core_test::ResetMatchStatics(); }
};

TEST_F(GameEventsTest, ReceiversAreCalledInSubscriptionOrderBeforePublishReturns) {
  GameEvents::Init();
  std::vector<std::string> calls;
  int remaining = 3;
  auto first = GameEvents::Receive<GameEvents::PlayerDeath>().Subscribe([&](const GameEvents::PlayerDeath& d) {
    calls.push_back("manager");
    EXPECT_EQ(d.deathCause, DeathCause::Drowned);
    // The callback works on the local by reference, and delivery is synchronous, so 3 has become 2
    // by the time Publish returns.
    --remaining;  // as the match manager lowers the count of remaining characters
  });
  auto second = GameEvents::Receive<GameEvents::PlayerDeath>().Subscribe(
      [&](const GameEvents::PlayerDeath&) { calls.push_back("locomotion"); });
  // Listens for a different message type, so "bot" must not turn up in the list when a PlayerDeath
  // is published.
  auto other = GameEvents::Receive<GameEvents::PredictLastKill>().Subscribe(
      [&](const GameEvents::PredictLastKill&) { calls.push_back("bot"); });

  GameEvents::Publish(GameEvents::PlayerDeath{nullptr, DeathCause::Drowned, nullptr});
  // The dying character's own death step continues here and already sees the lowered count.
  EXPECT_EQ(remaining, 2);
  // Order matters here: a bus that called receivers in another order would let "locomotion" act
  // before the count was lowered.
  EXPECT_EQ(calls, (std::vector<std::string>{"manager", "locomotion"}));
}

TEST_F(GameEventsTest, NestedMessageTypesAreDistinct) {
  GameEvents::Init();
  std::vector<std::string> calls;
  auto a = GameEvents::Receive<GameEvents::OnBoarding::Started>().Subscribe(
      [&](const GameEvents::OnBoarding::Started&) { calls.push_back("started"); });
  auto b = GameEvents::Receive<GameEvents::OnBoarding::Cleared>().Subscribe(
      [&](const GameEvents::OnBoarding::Cleared&) { calls.push_back("cleared"); });
  auto c = GameEvents::Receive<GameEvents::PlayerInput::Drag>().Subscribe(
      [&](const GameEvents::PlayerInput::Drag&) { calls.push_back("drag"); });
  GameEvents::Publish(GameEvents::PlayerInput::Drag{});
  GameEvents::Publish(GameEvents::OnBoarding::Cleared{});
  // Touch is nested in PlayerInput just as Drag is, but nobody subscribed to it. If types were
  // told apart by their outer struct, "drag" would be recorded twice.
  GameEvents::Publish(GameEvents::PlayerInput::Touch{});
  EXPECT_EQ(calls, (std::vector<std::string>{"drag", "cleared"}));
}

TEST_F(GameEventsTest, PublishAfterDisposeReachesNobody) {
  GameEvents::Init();
  int deaths = 0;
  auto sub =
      GameEvents::Receive<GameEvents::PlayerDeath>().Subscribe([&](const GameEvents::PlayerDeath&) { ++deaths; });
  GameEvents::Publish(GameEvents::PlayerDeath{});
  ASSERT_EQ(deaths, 1);
  GameEvents::Dispose();
  EXPECT_FALSE(GameEvents::IsInitialized());
  // With the bus disposed, publishing has to be a quiet no-op, since callers do not check
  // IsInitialized first.
  GameEvents::Publish(GameEvents::PlayerDeath{});
  // Not even a bus created for the next match reaches the old receiver.
  GameEvents::Init();
  // The handle sub is still alive here. The count staying at 1 shows that a subscription belongs
  // to the bus it was made on, not to the message type.
  GameEvents::Publish(GameEvents::PlayerDeath{});
  EXPECT_EQ(deaths, 1);
}

TEST_F(GameEventsTest, WithoutABusPublishIsDroppedAndStreamsNeverDeliver) {
  EXPECT_FALSE(GameEvents::IsInitialized());
  int calls = 0;
  // Receive still returns a stream that can be subscribed to when there is no bus, but it is
  // connected to nothing. The later Init does not pick it up, so receivers must subscribe after
  // Init.
  auto early = GameEvents::Receive<GameEvents::LastKillDidntHappen>().Subscribe(
      [&](const GameEvents::LastKillDidntHappen&) { ++calls; });
  GameEvents::Publish(GameEvents::LastKillDidntHappen{});
  GameEvents::Init();
  GameEvents::Publish(GameEvents::LastKillDidntHappen{});
  EXPECT_EQ(calls, 0);
}

TEST_F(GameEventsTest, InitReplacesTheBusWithoutDisposingTheOld) {
  GameEvents::Init();
  // This extra shared_ptr keeps the first bus alive once Init puts another in GameEvents::broker,
  // so its state can still be examined below.
  std::shared_ptr<eng::MessageBroker> old = GameEvents::broker;
  int oldCalls = 0, newCalls = 0;
  auto a = GameEvents::Receive<GameEvents::PredictLastKill>().Subscribe(
      [&](const GameEvents::PredictLastKill&) { ++oldCalls; });
  GameEvents::Init();
  auto b = GameEvents::Receive<GameEvents::PredictLastKill>().Subscribe(
      [&](const GameEvents::PredictLastKill&) { ++newCalls; });
  GameEvents::Publish(GameEvents::PredictLastKill{});
  // Publish goes to the current bus only, so the receiver left on the first one hears nothing.
  EXPECT_EQ(oldCalls, 0);
  EXPECT_EQ(newCalls, 1);
  EXPECT_FALSE(old->disposed());
  // Publishing directly on the first bus still reaches its receiver: Init dropped the static
  // reference to that bus but did not end its subscriptions.
  old->Publish(GameEvents::PredictLastKill{});
  EXPECT_EQ(oldCalls, 1);
}

TEST_F(GameEventsTest, AReceiverMayDisposeTheBusWhileItIsDelivered) {
  GameEvents::Init();
  int calls = 0;
  auto a = GameEvents::Receive<GameEvents::PlayerDeath>().Subscribe([&](const GameEvents::PlayerDeath&) {
    ++calls;
    // Dispose runs while Publish is still on the call stack, so delivery must survive losing its
    // bus halfway through.
    GameEvents::Dispose();
  });
  GameEvents::Publish(GameEvents::PlayerDeath{});
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(GameEvents::IsInitialized());
  GameEvents::Publish(GameEvents::PlayerDeath{});
  EXPECT_EQ(calls, 1);
}

TEST_F(GameEventsTest, EndedSubscriptionsAreNotCalled) {
  GameEvents::Init();
  int calls = 0;
  {
    // The inner block limits the lifetime of sub. The first message arrives inside it, the second
    // is published after the handle is destroyed, and the count stays at 1.
    auto sub = GameEvents::Receive<GameEvents::LastKillAboutToHappen>().Subscribe(
        [&](const GameEvents::LastKillAboutToHappen& m) {
          EXPECT_FLOAT_EQ(m.travelTime, 0.75f);
          ++calls;
        });
    GameEvents::Publish(GameEvents::LastKillAboutToHappen{nullptr, 0.75f});
  }
  GameEvents::Publish(GameEvents::LastKillAboutToHappen{nullptr, 0.75f});
  EXPECT_EQ(calls, 1);
}

}  // namespace
