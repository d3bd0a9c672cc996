// The effects of hits and deaths over a long autoplay run of the real game (boot, lobby, three matches and the
// screens between them): every effect made removes itself within its lifetime of game time, so none piles up.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "game/characters/EffectTemplates.h"
#include "game/core/GameLogic.h"
#include "tests/game/automation/AutoplaySpineTest.h"

namespace {

class EffectsOverMatchesTest : public spine_test::AutoplaySpineTest {
 protected:
  EffectsOverMatchesTest() : AutoplaySpineTest(11) {}
};

TEST_F(EffectsOverMatchesTest, NoEffectOutlivesItsTimeOverThreeMatches) {
  const std::map<std::string, float> lifetimes = {{"HitVfx", EffectLifetimes::kHit},
                                                  {"BloodVfx", EffectLifetimes::kBlood},
                                                  {"SmokeVfx", EffectLifetimes::kSmoke},
                                                  {"WaterSplash", EffectLifetimes::kSplash},
                                                  {"AcidSplash", EffectLifetimes::kSplash}};
  struct Seen {
    eng::Ref<eng::GameObject> ref;
    std::string name;
    double since;
  };
  std::map<const eng::GameObject*, Seen> alive;
  std::map<std::string, int> made;
  int overdue = 0;
  std::string overdueNote;
  size_t mostAlive = 0;
  auto watch = [&] {
    const double now = engine.time().time;
    engine.ForEachObject([&](eng::GameObject& g) {
      if (g.transform()->parent() || !lifetimes.count(g.name()) || alive.count(&g)) return;
      alive[&g] = Seen{eng::Ref<eng::GameObject>(&g), g.name(), now};
      ++made[g.name()];
    });
    for (auto it = alive.begin(); it != alive.end();) {
      if (!it->second.ref) {
        it = alive.erase(it);
        continue;
      }
      // A frame of slack: the effect is removed at the end of the frame in which its time runs out.
      if (now - it->second.since > lifetimes.at(it->second.name) + 0.1 && overdue++ == 0)
        overdueNote = it->second.name + " still there after " + std::to_string(now - it->second.since) + " s";
      ++it;
    }
    mostAlive = std::max(mostAlive, alive.size());
  };

  ASSERT_TRUE(StartAutoplay(3, 2));  // the garden and its pond first: hits, falls and splashes
  ASSERT_TRUE(BootToLobby());
  ASSERT_TRUE(RunUntil(
      [&] {
        watch();
        return engine.quitRequested();
      },
      900.0));
  EXPECT_EQ(overdue, 0) << overdueNote;
  EXPECT_GT(made["HitVfx"], 10) << "three matches of fighting land many hits";
  EXPECT_LT(mostAlive, 60u) << "effects at once";
  // Whatever was made in the last seconds is gone once its time has passed.
  engine.RunSeconds(EffectLifetimes::kSmoke + 0.2, spine_test::kDt);
  size_t left = 0;
  engine.ForEachObject([&](eng::GameObject& g) { left += lifetimes.count(g.name()); });
  EXPECT_EQ(left, 0u);
}

}  // namespace
