// The bot template builds a complete bot: the character with its state marked as a bot, the controller wired to
// the state, the attack area and the body, and a navigation agent.
#include <gtest/gtest.h>

#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "game/bots/AiController.h"
#include "game/bots/BotTemplate.h"
#include "game/characters/PlayerState.h"
#include "game/core/GameLogic.h"
#include "tests/game/bots/BotTestSupport.h"

namespace {

// Instantiates bots from the template on a flat floor, checks how their parts refer to each other,
// then lets them act. The floor is built first, so a mesh lies under the agents. Both tests let
// two frames pass, start the match and the bot's state, pick a behaviour and call Init last, then
// judge the bot by the ground it covers.
class BotTemplateTest : public bots_test::BotTest {};

TEST_F(BotTemplateTest, InstancesAreWiredBotsThatWalk) {
  BuildFloor();
  eng::GameObject* obj = eng::Instantiate(BotTemplate(PlumboType::Banana), {2, 0, 3}, eng::Quat(1, 0, 0, 0));
  ASSERT_NE(obj, nullptr);
  PlayerState* state = GameLogic::currentPlayers.Find(obj);
  ASSERT_NE(state, nullptr) << "the bot registers itself";
  EXPECT_TRUE(state->IsBot());
  AiController* ai = obj->GetComponent<AiController>();
  ASSERT_NE(ai, nullptr);
  EXPECT_EQ(state->AiMove(), ai);
  EXPECT_EQ(ai->playerState.get(), state);
  ASSERT_NE(ai->AttackCollider(), nullptr);
  EXPECT_TRUE(ai->AttackCollider()->isTrigger());
  EXPECT_EQ(ai->AttackCollider()->transform()->parent(), obj->transform()) << "a direct child of the root";
  EXPECT_EQ(ai->Agent(), obj->GetComponent<eng::NavMeshAgent>());
  EXPECT_EQ(ai->rBody.get(), obj->GetComponent<eng::RigidBody>());
  EXPECT_LT(glm::distance(ai->initialPosition, eng::Vec3(2, 0, 3)), 1e-4f) << "the start is where it was made";

  Frames(2);
  GameLogic::gameRunning = true;
  state->StartGame();
  ai->state = AiState::Wander;
  ai->Init();
  // This is 150 frames of 0.02 s; the distance below ignores height, so settling on the floor
  // cannot count as walking.
  Seconds(3.0);
  EXPECT_GT(bots_test::Flat(obj->transform()->position(), {2, 0, 3}), 2.0f) << "it wanders off";
  EXPECT_FALSE(state->isDisabled);
}

TEST_F(BotTemplateTest, APursuingBotRunsAtARivalWhoseBodyColliderIsOnAChild) {
  BuildFloor();
  eng::GameObject* hunter = eng::Instantiate(BotTemplate(PlumboType::Plumbo), {-6, 0, 0}, eng::Quat(1, 0, 0, 0));
  eng::GameObject* prey = eng::Instantiate(BotTemplate(PlumboType::Banana), {6, 0, 0}, eng::Quat(1, 0, 0, 0));
  ASSERT_TRUE(hunter && prey);
  // This gives the lookup below its point: it has to return the rival's root although no collider
  // sits there.
  ASSERT_EQ(prey->GetComponent<eng::Collider>(), nullptr) << "the body collider hangs under the root";
  Frames(2);
  AiController* ai = hunter->GetComponent<AiController>();
  // The two stand 12 m apart: a radius of 100 reaches the rival and one of 5 finds nobody, the
  // hunter itself included.
  EXPECT_EQ(ai->GetClosesPlayerInRadius(100), prey->transform());
  EXPECT_EQ(ai->GetClosesPlayerInRadius(5), nullptr);

  GameLogic::gameRunning = true;
  PlayerState* state = GameLogic::currentPlayers.Find(hunter);
  state->StartGame();
  ai->state = AiState::Pursue;
  ai->Init();
  Seconds(2.5);
  // The gap starts at 12 m, so it must have more than halved within 2.5 s.
  EXPECT_LT(bots_test::Flat(hunter->transform()->position(), prey->transform()->position()), 6.0f)
      << "it ran to where the rival stood";
}

}  // namespace
