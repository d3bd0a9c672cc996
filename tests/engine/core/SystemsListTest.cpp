// The frame's passes over the engine's systems: each pass calls the systems present when it began, in order, and
// a system added or removed by another is seen from the next pass on.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

using namespace eng;

namespace {

struct CallLog {
  std::vector<std::string> calls;
};

class LoggingSystem : public EngineSystem {
 public:
  LoggingSystem(CallLog& log, std::string name, int order) : log_(log), name_(std::move(name)), order_(order) {}
  void BeginFrame() override { Log("begin"); }
  void PostUpdate() override { Log("post"); }
  void EndFrame() override { Log("end"); }
  int order() const override { return order_; }
  std::function<void(const std::string& pass)> onCall;

 private:
  void Log(const std::string& pass) {
    log_.calls.push_back(name_ + ":" + pass);
    if (onCall) onCall(pass);
  }
  CallLog& log_;
  std::string name_;
  int order_;
};

TEST(SystemsList, ASystemAddedOrRemovedDuringAPassIsSeenFromTheNextPass) {
  Engine engine;
  CallLog log;
  auto* a = engine.AddOwnedSystem(std::make_unique<LoggingSystem>(log, "a", 0));
  auto* b = engine.AddOwnedSystem(std::make_unique<LoggingSystem>(log, "b", 10));
  auto early = std::make_unique<LoggingSystem>(log, "early", -5);  // sorts before both
  LoggingSystem* earlyRaw = early.get();
  // `a` adds `early` in the middle of the first BeginFrame pass and takes `b` out during the post-update pass.
  a->onCall = [&](const std::string& pass) {
    if (pass == "begin" && early) engine.AddOwnedSystem(std::move(early));
    if (pass == "post") engine.RemoveSystem(b);
  };
  engine.Frame(0.02f);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"a:begin", "b:begin",              // the list of the pass's start
                                                 "early:post", "a:post", "b:post",  // early joined, in order
                                                 "early:end", "a:end"}));           // b left
  log.calls.clear();
  a->onCall = nullptr;
  engine.Frame(0.02f);
  EXPECT_EQ(log.calls,
            (std::vector<std::string>{"early:begin", "a:begin", "early:post", "a:post", "early:end", "a:end"}));
  EXPECT_EQ(engine.GetSystem<LoggingSystem>(), earlyRaw);
}

}  // namespace
