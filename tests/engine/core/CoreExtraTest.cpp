// Events, observable values, the message broker, the random generator, tweens and promises.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/Promise.h"
#include "engine/core/Random.h"
#include "engine/core/Tween.h"

using namespace eng;

// ---------------------------------------------------------------- Event

TEST(Event, RaisingWithoutHandlersDoesNothing) {
  Event<int> ev;
  EXPECT_EQ(ev.count(), 0u);
  ev.Raise(1);
  // Calling the event is the same as Raise.
  ev(2);
  Event<> empty;
  empty.Raise();
  EXPECT_EQ(ev.count(), 0u);
}

TEST(Event, HandlersRunInOrderWithTheArguments) {
  Event<int, const std::string&> ev;
  std::vector<std::string> log;
  ev.Add([&](int n, const std::string& s) { log.push_back(fmt::format("a{}{}", n, s)); });
  ev.Add([&](int n, const std::string& s) { log.push_back(fmt::format("b{}{}", n, s)); });
  ev.Raise(3, "x");
  EXPECT_EQ(log, (std::vector<std::string>{"a3x", "b3x"}));
}

TEST(Event, AddDuringRaiseTakesEffectFromTheNextRaise) {
  Event<> ev;
  std::vector<std::string> log;
  // Without this flag each raise would add one more "late" handler, and the second log would not
  // show which raise had added it.
  bool added = false;
  ev.Add([&] {
    log.push_back("a");
    if (!added) {
      added = true;
      ev.Add([&] { log.push_back("late"); });
    }
  });
  ev.Raise();
  EXPECT_EQ(log, std::vector<std::string>{"a"});
  ev.Raise();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "a", "late"}));
}

TEST(Event, RemoveDuringRaiseTakesEffectFromTheNextRaise) {
  Event<> ev;
  std::vector<std::string> log;
  // Declared early and captured by reference: the first handler needs the id of a handler that is
  // added after it, and reads it when raised.
  Event<>::Id second = 0;
  ev.Add([&] {
    log.push_back("first");
    ev.Remove(second);
  });
  second = ev.Add([&] { log.push_back("second"); });
  ev.Raise();
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
  // The first handler asks again to remove an id that is already gone, which has no effect: one
  // handler remains.
  ev.Raise();
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "first"}));
  EXPECT_EQ(ev.count(), 1u);
}

TEST(Event, HandlerRemovingItselfStillFinishesThisRaise) {
  Event<int> ev;
  std::vector<int> seen;
  // Declared before the subscription is made so that the handler can reach its own handle through
  // the reference.
  Subscription sub;
  sub = ev.Subscribe([&](int v) {
    seen.push_back(v);
    sub.Dispose();  // destroys this very handler's registration mid-call
    // Still uses the captured `seen` after its registration has ended, so the event has to keep
    // the callable alive until the call returns.
    seen.push_back(-v);
  });
  ev.Add([&](int v) { seen.push_back(v * 10); });
  ev.Raise(1);
  ev.Raise(2);
  // The first raise gives 1, -1 and 10; in the second the disposed handler is missing, and 20 is
  // the other one's.
  EXPECT_EQ(seen, (std::vector<int>{1, -1, 10, 20}));
}

TEST(Event, SubscriptionEndsWithItsOwnerAndOutlivesTheEvent) {
  std::vector<int> seen;
  // Declared outside the block so that the event is destroyed first, while this handle is still
  // held.
  Subscription outlives;
  {
    Event<int> ev;
    {
      Subscription s = ev.Subscribe([&](int v) { seen.push_back(v); });
      EXPECT_TRUE(s.active());
      ev.Raise(1);
    }
    ev.Raise(2);  // the subscription is gone
    EXPECT_EQ(ev.count(), 0u);
    outlives = ev.Subscribe([&](int v) { seen.push_back(v); });
  }
  outlives.Dispose();  // the event is gone: disposing is still safe
  EXPECT_FALSE(outlives.active());
  EXPECT_EQ(seen, std::vector<int>{1});
}

// ---------------------------------------------------------------- Observable

TEST(Observable, CallsSubscribersOnChangeOnly) {
  Observable<int> kills(0);
  std::vector<int> seen;
  Subscription s = kills.Subscribe([&](const int& v) { seen.push_back(v); });
  // Subscribing delivers the current value, so the list is not empty before the first change.
  EXPECT_EQ(seen, std::vector<int>{0});  // the current value at once
  kills.Set(1);
  kills.Set(1);  // unchanged: no call
  kills = 3;
  // Notifies although 3 is already the value, which explains the second 3 in the list. Plain
  // assignment on the line above acts like Set.
  kills.SetAndForceNotify(3);
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 3, 3}));
  EXPECT_EQ(kills.Value(), 3);
  s.Dispose();
  kills.Set(4);
  // The value 4 was set after the subscription ended, so the list keeps its four entries.
  EXPECT_EQ(seen.size(), 4u);
}

TEST(Observable, ChangesStreamSkipsTheCurrentValueAndFilters) {
  Observable<std::string> mouth("Closed");
  std::vector<std::string> all, open;
  // Unlike subscribing to the observable itself, this does not begin with the present "Closed".
  Subscription a = mouth.Changes().Subscribe([&](const std::string& v) { all.push_back(v); });
  Subscription b =
      mouth.Changes().Where([](const std::string& v) { return v != "Closed"; }).Subscribe([&](const std::string& v) {
        open.push_back(v);
      });
  mouth.Set("Open");
  mouth.Set("Closed");
  mouth.Set("Wide");
  EXPECT_EQ(all, (std::vector<std::string>{"Open", "Closed", "Wide"}));
  EXPECT_EQ(open, (std::vector<std::string>{"Open", "Wide"}));
}

// ---------------------------------------------------------------- MessageBroker

namespace {
// Plain structs serve as messages; the broker picks the receivers by the type that is published.
struct Death {
  int victim;
};
struct Touch {
  float x;
};
}  // namespace

TEST(MessageBroker, DeliversSynchronouslyInSubscriptionOrderByType) {
  MessageBroker bus;
  std::vector<std::string> log;
  Subscription a = bus.Subscribe<Death>([&](const Death& d) { log.push_back(fmt::format("a{}", d.victim)); });
  Subscription t = bus.Subscribe<Touch>([&](const Touch&) { log.push_back("touch"); });
  Subscription b = bus.Subscribe<Death>([&](const Death& d) { log.push_back(fmt::format("b{}", d.victim)); });
  bus.Publish(Death{7});
  EXPECT_EQ(log, (std::vector<std::string>{"a7", "b7"}));  // delivered before Publish returned
  bus.Publish(Touch{1});
  EXPECT_EQ(log.back(), "touch");
  // Publishing a type without subscribers leaves the log at its three entries: a7, b7 and touch.
  bus.Publish(3.5);  // nobody listens for double
  EXPECT_EQ(log.size(), 3u);
}

TEST(MessageBroker, DisposedSubscriptionsAndBrokerStopDelivery) {
  MessageBroker bus;
  int a = 0, b = 0;
  Subscription sa = bus.Subscribe<Death>([&](const Death&) { ++a; });
  Subscription sb = bus.Subscribe<Death>([&](const Death&) { ++b; });
  bus.Publish(Death{1});
  sa.Dispose();
  bus.Publish(Death{2});
  // a left after the first message, while b received both.
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  bus.Dispose();
  EXPECT_TRUE(bus.disposed());
  bus.Publish(Death{3});
  // Subscribing to a disposed broker is accepted but never delivers, so neither counter moves from
  // here on.
  Subscription late = bus.Subscribe<Death>([&](const Death&) { ++a; });
  bus.Publish(Death{4});
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  sb.Dispose();  // after the broker was disposed: safe
  late.Dispose();
}

TEST(MessageBroker, SubscribingDuringDeliveryStartsWithTheNextMessage) {
  MessageBroker bus;
  std::vector<int> late;
  Subscription added;
  Subscription s = bus.Subscribe<Death>([&](const Death&) {
    // The active() guard keeps the second message from subscribing again. Message 1 creates the
    // subscription and does not reach it, so message 2 is the first one it records.
    if (!added.active()) added = bus.Subscribe<Death>([&](const Death& d) { late.push_back(d.victim); });
  });
  bus.Publish(Death{1});
  bus.Publish(Death{2});
  EXPECT_EQ(late, std::vector<int>{2});
}

// ---------------------------------------------------------------- Random

TEST(Random, IntegerRangeExcludesTheMaximum) {
  Random r(7);
  std::set<int> seen;
  // With five possible values, 2000 draws are far more than needed to meet them all, and the fixed
  // seed makes the outcome repeatable.
  for (int i = 0; i < 2000; ++i) {
    int v = r.Range(-2, 3);
    ASSERT_GE(v, -2);
    ASSERT_LT(v, 3);
    seen.insert(v);
  }
  EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1, 2}));
  EXPECT_EQ(r.Range(5, 5), 5);  // empty range: the minimum
  // Reversed bounds count as an empty range as well and give the first argument.
  EXPECT_EQ(r.Range(5, 2), 5);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(r.Range(0, 1), 0);
  // The distance between these bounds is 2^32 - 1, which does not fit in an int, so computing the
  // width in int would overflow.
  int extremes = r.Range(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  EXPECT_LT(extremes, std::numeric_limits<int>::max());
}

TEST(Random, FloatRangeIncludesTheMaximum) {
  Random r(11);
  // Started at the opposite ends, so the draws themselves must pull them apart to pass. The two
  // lines in the loop use separate draws.
  float lo = 1, hi = 0;
  for (int i = 0; i < 5000; ++i) {
    float v = r.Range(2.0f, 4.0f);
    ASSERT_GE(v, 2.0f);
    ASSERT_LE(v, 4.0f);
    lo = std::min(lo, r.value());
    hi = std::max(hi, r.value());
  }
  EXPECT_LT(lo, 0.01f);
  EXPECT_GT(hi, 0.99f);
  EXPECT_EQ(r.Range(3.0f, 3.0f), 3.0f);
  float rev = r.Range(4.0f, 2.0f);  // bound order does not matter
  EXPECT_GE(rev, 2.0f);
  EXPECT_LE(rev, 4.0f);
  // value() has 2^24 + 1 outcomes of which 1.0 is one: a long run meets it.
  bool reachedOne = false;
  // 2^27 draws over 2^24 + 1 equally likely outcomes would meet each about eight times. The loop
  // stops at the first 1.0, and the fixed seed makes the result the same on each run.
  for (int i = 0; i < (1 << 27) && !reachedOne; ++i) reachedOne = r.value() == 1.0f;
  EXPECT_TRUE(reachedOne);
}

TEST(Random, SameSeedSameSequence) {
  Random a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    int va = a.Range(0, 1000);
    ASSERT_EQ(va, b.Range(0, 1000));
    // Different seeds may agree on a single draw by chance, so one difference among the hundred is
    // enough.
    differs |= va != c.Range(0, 1000);
  }
  EXPECT_TRUE(differs);
  // a has made a hundred draws by now; setting the seed again must put it back in the state of a
  // new generator.
  a.InitState(42);
  Random fresh(42);
  EXPECT_EQ(a.NextU64(), fresh.NextU64());
  Vec3 p = fresh.insideUnitSphere();
  // Compares the squared length, which is at most 1 exactly when the length is.
  EXPECT_LE(glm::dot(p, p), 1.0f);

  EngineConfig cfg;
  cfg.seed = 99;
  Engine engine(cfg);
  Random expect(99);
  // The static function draws from the generator seeded by the engine's configuration, so it must
  // follow a separate generator with seed 99 from its first draw.
  for (int i = 0; i < 10; ++i) ASSERT_EQ(Random::RangeInt(0, 1 << 30), expect.Range(0, 1 << 30));
}

// ---------------------------------------------------------------- Tween

struct TweenTest : ::testing::Test {
  // The tests reach tweens, time and object creation without naming an engine, so the fixture
  // keeps one alive for the length of a test.
  Engine engine;
};

TEST_F(TweenTest, ValueTweenStepsAndCompletesOnce) {
  GameObject* g = GameObject::Create("g");
  std::vector<float> values;
  int completes = 0;
  Tweens().Value(g, 0, 10, 1.0f, [&](float v) { values.push_back(v); }).SetOnComplete([&] { ++completes; });
  EXPECT_TRUE(Tweens().IsTweening(g));
  engine.RunFrames(6, 0.25f);
  // Six frames ran, but the 1 s tween is over after four steps of 0.25 s: 2.5, 5, 7.5 and 10. The
  // start value 0 is not reported.
  ASSERT_EQ(values.size(), 4u);
  EXPECT_FLOAT_EQ(values[0], 2.5f);
  EXPECT_FLOAT_EQ(values[1], 5.0f);
  EXPECT_FLOAT_EQ(values[3], 10.0f);
  EXPECT_EQ(completes, 1);
  EXPECT_FALSE(Tweens().IsTweening(g));
}

TEST_F(TweenTest, CancellingAnObjectStopsOnlyItsTweens) {
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b");
  int aUpdates = 0, aCompletes = 0, bCompletes = 0, delayed = 0;
  Tweens().Value(a, 0, 1, 1.0f, [&](float) { ++aUpdates; }).SetOnComplete([&] { ++aCompletes; });
  Tweens().DelayedCall(a, 0.5f, [&] { ++delayed; });
  // A tween may go without an update callback; it still runs and completes.
  Tweens().Value(b, 0, 1, 1.0f, nullptr).SetOnComplete([&] { ++bCompletes; });
  engine.Frame(0.25f);
  Tweens().Cancel(a);
  EXPECT_FALSE(Tweens().IsTweening(a));
  EXPECT_TRUE(Tweens().IsTweening(b));
  // Two more seconds are longer than any of the durations above, so whatever was not cancelled
  // would have fired by now.
  engine.RunFrames(8, 0.25f);
  // The single update comes from the frame before Cancel. Cancelling does not count as completing,
  // and it drops the delayed call too.
  EXPECT_EQ(aUpdates, 1);
  EXPECT_EQ(aCompletes, 0);
  EXPECT_EQ(delayed, 0);
  EXPECT_EQ(bCompletes, 1);
}

TEST_F(TweenTest, DestroyingTheTargetEndsItsTweens) {
  GameObject* a = GameObject::Create("a");
  int completes = 0;
  Tweens().DelayedCall(a, 0.5f, [&] { ++completes; });
  Destroy(a);
  // A full second passes, twice the delay, so the call would have fired had it survived its
  // target.
  engine.RunFrames(4, 0.25f);
  EXPECT_EQ(completes, 0);
  // The ended tween is also taken out of the list and does not linger there.
  EXPECT_EQ(Tweens().count(), 0u);
}

TEST_F(TweenTest, IgnoringTimeScaleRunsWhilePaused) {
  GameObject* g = GameObject::Create("g");
  // -1 lies outside the tween's range, so a later 0 proves that the scaled tween was updated even
  // though its time stood still.
  float scaled = -1, unscaled = -1;
  Tweens().Value(g, 0, 1, 1.0f, [&](float v) { scaled = v; });
  Tweens().Value(g, 0, 1, 1.0f, [&](float v) { unscaled = v; }).SetIgnoreTimeScale();
  Time::SetTimeScale(0);
  engine.RunFrames(2, 0.25f);
  EXPECT_FLOAT_EQ(scaled, 0.0f);
  EXPECT_FLOAT_EQ(unscaled, 0.5f);
  Time::SetTimeScale(0.5f);
  engine.Frame(0.25f);
  // Scaled time moved by 0.25 * 0.5 = 0.125 s, while the other tween went from 0.5 to 0.75 at full
  // speed.
  EXPECT_FLOAT_EQ(scaled, 0.125f);
  EXPECT_FLOAT_EQ(unscaled, 0.75f);
}

// ---------------------------------------------------------------- Promise

TEST(Promise, ResolvesOnceAndCallsHandlersOnce) {
  Promise<bool> p;
  std::vector<bool> seen;
  // Then can be chained, and both handlers receive the resolved value itself. The second stores
  // its negation so that the two can be told apart.
  p.Then([&](const bool& v) { seen.push_back(v); }).Then([&](const bool& v) { seen.push_back(!v); });
  EXPECT_FALSE(p.resolved());
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(p.Resolve(true));
  EXPECT_FALSE(p.Resolve(false));  // later calls are ignored
  EXPECT_TRUE(p.resolved());
  EXPECT_EQ(*p.value(), true);
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST(Promise, LateHandlersRunAtOnceAndCopiesShareTheState) {
  Promise<int> p;
  Promise<int> copy = p;
  // Resolving the copy resolves p as well, so the handler added to p below runs inside Then,
  // before the check.
  copy.Resolve(5);
  int got = 0;
  p.Then([&](const int& v) { got = v; });
  EXPECT_EQ(got, 5);
  int again = 0;
  Promise<int>::Resolved(9).Then([&](const int& v) { again = v; });
  EXPECT_EQ(again, 9);
}

TEST(Promise, HandlerAddedWhileResolvingRunsOnce) {
  Promise<int> p;
  int inner = 0;
  // Adds a handler to the promise while that promise is calling its handlers. Because `inner` is
  // summed, a lost call would show as 0 and a double call as 4.
  p.Then([&](const int&) { p.Then([&](const int& v) { inner += v; }); });
  p.Resolve(2);
  EXPECT_EQ(inner, 2);
}

namespace {

// A predicate that owns shared state, awaited again and again in a loop, as polling routines do.
class Poller : public eng::Component {
 public:
  int rounds = 0;
  // One round makes a fresh flag, waits for the test to set it, counts, passes a second wait on
  // the same flag and then sleeps 0.05 s. The flag from the round before is released when the loop
  // body ends, so stale predicate copies would be noticed.
  eng::Routine Poll() {
    while (true) {
      auto done = std::make_shared<bool>(false);
      // A weak reference lets the test set the flag without becoming one of its owners.
      pending = done;
      auto isDone = [done] { return *done; };
      co_await eng::WaitUntil(isDone);
      ++rounds;
      auto notDone = [done] { return !*done; };
      // The flag is already true here, so this condition is false from its first check. The wait
      // is there to pass through a second kind of predicate.
      co_await eng::WaitWhile(notDone);
      co_await eng::WaitForSecondsRealtime{0.05f};
    }
  }
  std::weak_ptr<bool> pending;
};

}  // namespace

// Each awaited predicate is owned exactly once: the scheduler's copy and the routine's temporary are separate, so
// resuming and destroying them never touches freed state (the sanitizer build checks this).
TEST(Routine, PredicatesWithOwnedStateSurviveManyRounds) {
  eng::Engine engine;
  auto* p = eng::GameObject::Create("poller")->AddComponent<Poller>();
  p->StartRoutine(p->Poll());
  for (int frame = 0; frame < 60; ++frame) {
    // Set before the frame so that the waiting routine finds it during that frame; lock() gives
    // null when no round's flag exists.
    if (auto flag = p->pending.lock()) *flag = true;
    engine.Frame(1.0f / 60);
  }
  // Ten rounds in 60 frames leave six frames a round, of which the 0.05 s wait takes three at 1/60
  // s.
  EXPECT_GE(p->rounds, 10);
}
