// The skin table of content/skins.json: every skin builds a complete rig, and faults in the file are reported
// with the file, the entry and what is wrong.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "engine/anim/Animator.h"
#include "engine/platform/Content.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "game/characters/Attack.h"
#include "game/characters/MouthChanger.h"
#include "game/characters/PlumboSkins.h"
#include "tests/game/characters/CharacterTestSupport.h"

namespace {

using char_test::CharacterTest;

// Two kinds of test share the real skin table: some build rigs from it or dress spawned
// characters, others damage a copy in memory and expect the load to fail. For the second kind
// AuthoredSkins reads and parses the file, a case spoils the parsed copy, and LoadText passes it
// through the normal loader. The file on disk is not changed, so the cases do not affect each
// other.
nlohmann::json AuthoredSkins() {
  std::ifstream in(eng::Content::PathOf("skins.json"));
  std::stringstream ss;
  ss << in.rdbuf();
  return nlohmann::json::parse(ss.str());
}

// The JSON is turned back into text so that it passes through the same parsing as a real file. The
// name given to Parse is the one the fault messages must contain. The parsed file is local, so the
// returned skins must not refer back to it.
std::shared_ptr<PlumboSkins> LoadText(const nlohmann::json& j) {
  const eng::ContentFile file = eng::Content::Parse("skins.json", j.dump());
  return PlumboSkins::Load(file.root());
}

class SkinsTest : public CharacterTest {};

TEST_F(SkinsTest, EverySkinBuildsARigOfItsType) {
  auto skins = PlumboSkins::Default();
  ASSERT_EQ(skins->PlumboByType.size(), static_cast<size_t>(EnumCount<PlumboType>()));
  // Relies on the enum values running from 0 without gaps, one table entry for each.
  for (int i = 0; i < EnumCount<PlumboType>(); ++i) {
    const auto type = static_cast<PlumboType>(i);
    SCOPED_TRACE(std::string(EnumName(type)));
    eng::GameObject* rigObj = engine.Instantiate(skins->TemplateOf(type));
    PlumboRefs* rig = rigObj->GetComponent<PlumboRefs>();
    ASSERT_NE(rig, nullptr);
    EXPECT_EQ(rig->Type(), type);
    EXPECT_NE(rig->Anim(), nullptr);
    EXPECT_NE(rig->Attacker(), nullptr);
    EXPECT_NE(rig->Body(), nullptr);
    EXPECT_NE(rig->Root(), nullptr);
    EXPECT_NE(rig->Shadow(), nullptr);
    EXPECT_NE(rig->BurnedMat(), nullptr);
    EXPECT_EQ(rig->DeathsVfxs().size(), 3u) << "one effect per slicing trap";
    for (const SkinAccessory& a : skins->LookOf(type).accessories)
      EXPECT_NE(engine.Find(a.name), nullptr) << "accessory " << a.name << " is on the rig";
    // The default skin is exempt: it needs no unlock condition.
    if (type != PlumboType::Plumbo) {
      EXPECT_FALSE(rig->Unlock().unlockCondition.empty());
    }
    eng::Destroy(rigObj);
    // The old rig must be gone before the next one is built, or Find could match an accessory left
    // by the previous skin.
    Frames(1);
  }
}

TEST_F(SkinsTest, ManagerCanRedressABuiltCharacter) {
  PlayerState* p = Spawn(false);
  PlumboRefs* first = p->plumbo.get();
  p->Init(PlumboType::Jester);
  // Gives the replaced rig a frame to disappear before the rigs are counted.
  Frames(1);
  EXPECT_EQ(p->ChosenPlumbo(), PlumboType::Jester);
  EXPECT_EQ(p->gameObject()->GetComponentsInChildren<PlumboRefs>(true).size(), 1u)
      << "the builder's provisional rig gives way";
  // Only the address is compared; the first rig may no longer exist, so it must not be
  // dereferenced.
  EXPECT_NE(p->plumbo.get(), first);
  // The attack must point back to this character after the change of rig as well.
  EXPECT_EQ(p->attack->State(), p);
}

TEST_F(SkinsTest, DefaultSkinBotsPickOneOfTheBodyTextures) {
  PlayerState* bot = Spawn(true);
  // Two entries give the bot something to pick from. The check is that the body wears the picked
  // texture, not which one it is.
  bot->plumboColors = {eng::Texture::White(), eng::Texture::White()};
  bot->Init(PlumboType::Plumbo);
  ASSERT_NE(bot->pickedTex, nullptr);
  EXPECT_EQ(bot->plumbo->Body()->sharedMaterial()->mainTexture(), bot->pickedTex);
  PlayerState* other = Spawn(true, eng::Vec3(3, 0, 0));
  // The same list is on offer here, so the empty pick can only come from the skin.
  other->plumboColors = bot->plumboColors;
  other->Init(PlumboType::Sharky);
  EXPECT_EQ(other->pickedTex, nullptr) << "only the default skin picks";
}

// The spoil function edits the parsed table in place, and mentions is the text that the resulting
// error must contain.
struct BadCase {
  const char* name;
  std::function<void(nlohmann::json&)> spoil;
  const char* mentions;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadSkinsTest : public SkinsTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadSkinsTest, FaultNamesTheFileAndTheEntry) {
  nlohmann::json j = AuthoredSkins();
  // The unspoilt table has to load first; otherwise the error below might not come from the
  // spoiled entry.
  ASSERT_NO_THROW(LoadText(j));
  GetParam().spoil(j);
  try {
    LoadText(j);
    FAIL() << "a faulty table loaded";
  } catch (const eng::ContentError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("skins.json"), std::string::npos) << what;
    EXPECT_NE(what.find(GetParam().mentions), std::string::npos) << what;
  }
}

// The indices depend on the order of skins.json. Entry 12 must be Buccaneer, Plumbo must come
// before entry 2, and entries 1, 2 and 4 need at least one accessory. Reordering the file means
// adjusting these rows. A removed skin has no entry left to point at, so that case looks for its
// name.
INSTANTIATE_TEST_SUITE_P(
    Faults, BadSkinsTest,
    ::testing::Values(
        BadCase{"MissingSkin", [](nlohmann::json& j) { j["skins"].erase(12); }, "Buccaneer"},
        BadCase{"UnknownSkin", [](nlohmann::json& j) { j["skins"][3]["type"] = "Wizard"; }, "Wizard"},
        BadCase{"DuplicateSkin", [](nlohmann::json& j) { j["skins"][2]["type"] = "Plumbo"; }, "skins[2]"},
        BadCase{"BadColour", [](nlohmann::json& j) { j["skins"][1]["body"] = "blue"; }, "skins[1]"},
        BadCase{"UnknownBone", [](nlohmann::json& j) { j["skins"][1]["accessories"][0]["bone"] = "Tail"; }, "Tail"},
        BadCase{"UnknownShape", [](nlohmann::json& j) { j["skins"][2]["accessories"][0]["shape"] = "torus"; }, "torus"},
        BadCase{"NegativeSize",
                [](nlohmann::json& j) {
                  // Only the middle component is negative, so each component has to be checked,
                  // not just the first.
                  j["skins"][4]["accessories"][0]["size"] = {0.2, -1, 0.2};
                },
                "skins[4]"},
        BadCase{"UnknownUnlock", [](nlohmann::json& j) { j["skins"][5]["unlock"]["type"] = "Coins"; }, "Coins"},
        BadCase{"MissingCondition", [](nlohmann::json& j) { j["skins"][6]["unlock"]["condition"] = ""; }, "skins[6]"},
        BadCase{"NoList", [](nlohmann::json& j) { j = nlohmann::json::object(); }, "skins"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

}  // namespace
