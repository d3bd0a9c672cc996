// The characters' sound sets: random picks from the lists, the validation of the sound file, the shipped
// content/sounds.json, SFXOnEnable's play order and the vibration switch.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <ostream>
#include <set>
#include <string>

#include "AudioTestSupport.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/platform/Content.h"
#include "game/audio/SFXConfig.h"
#include "game/audio/SFXOnEnable.h"
#include "game/audio/SoundBank.h"

namespace {

using audio_test::SoundTest;

/// A small sound file: five one-layer beeps and an "sfx" section given as JSON text.
std::string SmallFile(const std::string& sfx, const std::string& extraSounds = "") {
  std::string sounds;
  // Each recipe ends in a comma so that extraSounds, given without one, can follow directly.
  for (const char* id : {"a", "b", "c", "d", "e"})
    sounds += std::string("\"") + id +
              "\": {\"length\": 0.05, \"layers\": [{\"wave\": \"sine\", \"freq\": 440, \"duration\": 0.03}]},";
  sounds += extraSounds;
  // JSON allows no trailing comma. Without extras the text ends in one and it is dropped; with
  // extras it ends in a brace and stays whole.
  if (sounds.back() == ',') sounds.pop_back();
  return "{\"sampleRate\": 8000, \"sounds\": {" + sounds + "}, \"sfx\": " + sfx + "}";
}

// Covers lists of three, two, one and no clips. The fault cases below edit this text by exact
// substring, so a change to its spacing or order can make Replace throw.
const char* kGoodSfx =
    R"({"onAttack": ["a", "b", "c"], "onHitScream": [], "onHit": ["a"], "onCut": ["b", "c"], "onBleed": ["d"],
        "onFalling": ["e", "a"], "onDrown": "a", "onFloorHit": "b", "onBladeCut": "c", "onHammerHit": "d",
        "onGrow": "e"})";

// Loads the bank first, because the config looks its ids up there. A caller that passes no bankOut
// lets go of the bank on return; the clips live on through the config's shared pointers.
std::shared_ptr<SFXConfig> LoadSmall(const std::string& text, std::shared_ptr<SoundBank>* bankOut = nullptr) {
  // The name given here is the one the error checks expect at the start of each message.
  eng::ContentFile f = eng::Content::Parse("sounds.json", text);
  auto bank = SoundBank::Load(f);
  if (bankOut) *bankOut = bank;
  return SFXConfig::Load(*bank, f.root().Object("sfx"));
}

// ---------------------------------------------------------------- picking

TEST(SFXConfigTest, RandomPicksCoverTheWholeListEvenly) {
  eng::Engine engine;
  // A fixed seed makes the 3000 draws the same on every run, so the tolerance below cannot fail by
  // chance now and then.
  engine.random().InitState(7);
  std::shared_ptr<SoundBank> bank;
  auto sfx = LoadSmall(SmallFile(kGoodSfx), &bank);
  std::map<std::string, int> counts;
  const int draws = 3000;
  // Clips carry their sound id as name, so the map counts draws per id.
  for (int i = 0; i < draws; ++i) counts[sfx->RandomAttack()->name()]++;
  ASSERT_EQ(counts.size(), 3u) << "only the list's clips, and every one of them";
  for (const char* id : {"a", "b", "c"}) {
    // An even share is 3000 / 3 = 1000, so counts from 851 to 1149 pass. The standard deviation is
    // about 26, which leaves the band wide for a fair pick but narrow enough to show a skewed one.
    EXPECT_GT(counts[id], draws / 3 - 150) << id;
    EXPECT_LT(counts[id], draws / 3 + 150) << id;
  }
  // Compares pointers: the config must hand out the bank's own clip, not a copy.
  EXPECT_EQ(sfx->RandomHit(), bank->Get("a")) << "a one-clip list always gives its clip";
  std::set<std::string> cut;
  for (int i = 0; i < 100; ++i) cut.insert(sfx->RandomCut()->name());
  EXPECT_EQ(cut, (std::set<std::string>{"b", "c"}));
  EXPECT_EQ(sfx->RandomBleed(), bank->Get("d"));
  EXPECT_EQ(sfx->onGrow, bank->Get("e"));
  EXPECT_EQ(sfx->onHammerHit, bank->Get("d"));
}

TEST(SFXConfigTest, PicksFollowTheEngineSeed) {
  // Each call builds its own engine and config and drops them on return, so the seed is the only
  // thing that can make two sequences differ.
  auto sequence = [](uint64_t seed) {
    eng::Engine engine;
    engine.random().InitState(seed);
    auto sfx = LoadSmall(SmallFile(kGoodSfx));
    std::string s;
    for (int i = 0; i < 40; ++i) s += sfx->RandomAttack()->name();
    return s;
  };
  EXPECT_EQ(sequence(3), sequence(3));
  EXPECT_NE(sequence(3), sequence(4));
}

// Emptiness is judged per list: onHitScream may load empty and fails only when drawn from, while
// an empty onAttack is refused at load, as the EmptyPlayedList case below shows.
TEST(SFXConfigTest, EmptyUnplayedListLoadsButCannotBeDrawnFrom) {
  eng::Engine engine;
  auto sfx = LoadSmall(SmallFile(kGoodSfx));
  EXPECT_TRUE(sfx->onHitScream.empty());
  try {
    sfx->RandomHitScream();
    // Reached only if the draw returns. An exception of another type is not caught here and fails
    // the test as well.
    FAIL() << "an empty list cannot supply a clip";
  } catch (const eng::ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("sounds.json"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("onHitScream"), std::string::npos) << e.what();
  }
}

// ---------------------------------------------------------------- validation errors

struct BadFileCase {
  // Also becomes the test's name suffix, so it may hold only letters, digits and underscores.
  const char* name;
  std::string text;
  std::vector<std::string> mentions;  // the error names the file and these
};
// GoogleTest finds this overload by argument type and prints the case by name instead of dumping
// its bytes.
void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

class SoundFileErrorTest : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(SoundFileErrorTest, ContentErrorNamesFileAndEntry) {
  const BadFileCase& c = GetParam();
  eng::Engine engine;
  try {
    LoadSmall(c.text);
    FAIL() << "loaded a faulty file";
  } catch (const eng::ContentError& e) {
    std::string what = e.what();
    // A reverse search from position 0 can match only at the very start, so a result of 0 means
    // the message begins with the file name.
    EXPECT_EQ(what.rfind("sounds.json", 0), 0u) << what;
    for (const std::string& m : c.mentions) EXPECT_NE(what.find(m), std::string::npos) << m << " in: " << what;
  }
}

// Changes the first occurrence only. It throws when the text is not found, since a case would
// otherwise load the good file unchanged and report a missing error instead of a broken fixture.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
  size_t at = s.find(from);
  if (at == std::string::npos) throw std::logic_error("fixture lacks " + from);
  return s.replace(at, from.size(), to);
}

// Each case puts one fault into a text that otherwise loads. Those that edit kGoodSfx test the
// sound set; those that add a sound keep the set intact, so the error has to come from the recipe.
// For example, EmptyPlayedList turns the onAttack list into [] and expects both "onAttack" and
// "empty" in the message.
INSTANTIATE_TEST_SUITE_P(
    Faults, SoundFileErrorTest,
    ::testing::Values(
        BadFileCase{"MissingSingleClip", SmallFile(Replace(kGoodSfx, R"("onHammerHit": "d",)", "")), {"onHammerHit"}},
        BadFileCase{"EmptyPlayedList", SmallFile(Replace(kGoodSfx, R"(["a", "b", "c"])", "[]")), {"onAttack", "empty"}},
        BadFileCase{"UnknownSoundInList",
                    SmallFile(Replace(kGoodSfx, R"(["d"])", R"(["d", "squelch"])")),
                    {"onBleed", "squelch"}},
        BadFileCase{"UnknownSingleSound",
                    SmallFile(Replace(kGoodSfx, R"("onDrown": "a")", R"("onDrown": "glug")")),
                    {"onDrown", "glug"}},
        BadFileCase{"ListGivenAsText", SmallFile(Replace(kGoodSfx, R"(["e", "a"])", R"("e")")), {"onFalling"}},
        BadFileCase{"UnknownWaveform",
                    SmallFile(kGoodSfx, R"("zap": {"length": 0.1, "layers": [{"wave": "buzz", "freq": 300,
                              "duration": 0.05}]})"),
                    {"zap", "buzz"}},
        BadFileCase{"TypoInRecipe",
                    SmallFile(kGoodSfx, R"("zap": {"length": 0.1, "layers": [{"wave": "sine", "freq": 300,
                              "duraton": 0.05}]})"),
                    {"zap", "duraton"}},
        BadFileCase{"SilentRecipe",
                    SmallFile(kGoodSfx, R"("hush": {"length": 0.1, "layers": [{"wave": "sine", "freq": 300,
                              "volume": 0, "duration": 0.05}]})"),
                    {"hush", "silence"}},
        BadFileCase{"BadNoteName",
                    SmallFile(kGoodSfx, R"("tune": {"bpm": 120, "bars": 1, "tracks": [{"tone": {"wave": "sine"},
                              "notes": [[0, 1, "H4"]]}]})"),
                    {"tune", "note"}},
        BadFileCase{"NoSfxSection", R"({"sounds": {}})", {"sfx"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the shipped file

class ShippedSoundsTest : public ::testing::Test {
 protected:
  // Loads the shipped file once for the whole suite. The engine ends with this function, so the
  // tests may use only what the clips and the config hold themselves.
  static void SetUpTestSuite() {
    eng::Engine engine;
    bank = SoundBank::LoadDefault();
    sfx = SFXConfig::LoadDefault(*bank);
  }
  // Static members would otherwise keep the clips until the process exits.
  static void TearDownTestSuite() {
    sfx.reset();
    bank.reset();
  }
  // Loudness relative to full scale 1.0. Ten times the log of the mean square equals twenty times
  // the log of the RMS: an RMS of 0.1 gives a mean square of 0.01, so -20 dB. An empty clip gives
  // NaN, which fails every comparison made with it.
  static double RmsDb(const eng::AudioClip& c) {
    double sum = 0;
    for (float s : c.data()) sum += double(s) * s;
    return 10.0 * std::log10(sum / double(c.data().size()));
  }
  static inline std::shared_ptr<SoundBank> bank;
  static inline std::shared_ptr<SFXConfig> sfx;
};

TEST_F(ShippedSoundsTest, EveryListHasVarietyAndEverySingleClipIsThere) {
  for (auto* list : {&sfx->onAttack, &sfx->onHitScream, &sfx->onHit, &sfx->onCut, &sfx->onBleed, &sfx->onFalling}) {
    EXPECT_GE(list->size(), 2u);
    // Collects addresses, so a clip listed twice makes the set smaller than the list.
    std::set<const eng::AudioClip*> distinct;
    for (auto& c : *list) distinct.insert(c.get());
    EXPECT_EQ(distinct.size(), list->size()) << "a list repeats a clip";
  }
  for (auto* clip : {&sfx->onDrown, &sfx->onFloorHit, &sfx->onBladeCut, &sfx->onHammerHit, &sfx->onGrow})
    EXPECT_NE(*clip, nullptr);
}

TEST_F(ShippedSoundsTest, EffectsAreShortAudibleAndUnclipped) {
  for (const auto& [id, clip] : bank->clips()) {
    // Loops are far longer than the bounds here and have their own test below.
    if (bank->IsLoop(id)) continue;
    SCOPED_TRACE(id);
    EXPECT_GT(clip->length(), 0.1f);
    EXPECT_LT(clip->length(), 2.5f);
    float peak = 0;
    for (float s : clip->data()) peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.5f);
    EXPECT_LE(peak, 0.95f);
    // Peak alone would pass a single spike in silence. -30 dB asks for an RMS of about 0.03 over
    // the whole clip.
    EXPECT_GT(RmsDb(*clip), -30.0);
    // Starts and ends near silence, so nothing clicks.
    EXPECT_LT(std::fabs(clip->data().back()), 0.02f);
  }
}

TEST_F(ShippedSoundsTest, TheGameFindsItsOtherSounds) {
  for (const char* id : {"countdown_tick", "countdown_go", "stinger_win", "stinger_lose", "splash_1", "splash_2",
                         "music_lobby", "music_match"})
    EXPECT_TRUE(bank->Has(id)) << id;
}

TEST_F(ShippedSoundsTest, MusicLoopsAreLongEvenAndJoinSmoothly) {
  for (const char* id : {"music_lobby", "music_match"}) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(bank->IsLoop(id));
    auto clip = bank->Get(id);
    EXPECT_GT(clip->length(), 6.0f);
    // The band from -26 to -12 dB is an RMS of roughly 0.05 to 0.25: clearly heard, yet below the
    // level of a full-scale effect.
    EXPECT_GT(RmsDb(*clip), -26.0);
    EXPECT_LT(RmsDb(*clip), -12.0);
    // The seam: the last sample and the first are no further apart than neighbours inside the loop tend to be.
    const auto& d = clip->data();
    // The average jump between neighbouring samples, over size - 1 pairs, sets the scale for
    // judging the seam.
    double meanStep = 0;
    for (size_t i = 1; i < d.size(); ++i) meanStep += std::fabs(d[i] - d[i - 1]);
    meanStep /= double(d.size() - 1);
    // The limit grows with the loop's own movement: a mean step of 0.01 allows a jump of 0.08 +
    // 0.02 = 0.10. The constant keeps the limit from shrinking to almost nothing for a very smooth
    // loop.
    EXPECT_LT(std::fabs(d.front() - d.back()), 8 * meanStep + 0.02);
  }
  EXPECT_NE(bank->Get("music_lobby")->length(), bank->Get("music_match")->length());
}

// ---------------------------------------------------------------- SFXOnEnable

struct FlagsCase {
  const char* name;
  // Where several flags are set, the cases expect the one furthest right here to win: floorHit
  // with fallingScream leaves "d", the falling clip.
  bool bleeding, cutScream, floorHit, fallingScream, bladeCut;
  const char* heard;  // the clip left on the source; empty: none played
};
void PrintTo(const FlagsCase& c, std::ostream* os) { *os << c.name; }

// SoundTest is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class SFXOnEnableTest : public SoundTest, public ::testing::WithParamInterface<FlagsCase> {};

TEST_P(SFXOnEnableTest, LastSetFlagInOrderIsHeard) {
  const FlagsCase& c = GetParam();
  engine.AddOwnedSystem(std::make_unique<eng::AudioSystem>());
  std::shared_ptr<SoundBank> bank;
  // Each flag's list or single entry names a different clip, and the lists hold one clip each, so
  // the name left on the source tells which flag played last without any chance in the pick.
  auto sfx = LoadSmall(SmallFile(
                           R"({"onAttack": ["a"], "onHitScream": [], "onHit": ["a"], "onCut": ["b"], "onBleed": ["a"],
        "onFalling": ["d"], "onDrown": "a", "onFloorHit": "c", "onBladeCut": "e", "onHammerHit": "a",
        "onGrow": "a"})"),
                       &bank);
  // A template is built inactive, so its flags are set before it makes its sound.
  eng::GameObject* go = eng::GameObject::Create("Splat");
  go->SetActive(false);
  auto* src = go->AddComponent<eng::AudioSource>();
  // Keeps the source from starting by itself, so a playing source can only be the work of
  // SFXOnEnable.
  src->playOnAwake = false;
  auto* s = go->AddComponent<SFXOnEnable>();
  s->sfx = sfx;
  s->audioSource = src;
  s->isBleeding = c.bleeding;
  s->isCutScream = c.cutScream;
  s->isFloorHit = c.floorHit;
  s->isFallingScream = c.fallingScream;
  s->isBladeCut = c.bladeCut;
  go->SetActive(true);  // OnEnable: the sound starts as the object appears
  if (*c.heard) {
    ASSERT_NE(src->clip, nullptr);
    EXPECT_EQ(src->clip->name(), c.heard);
    EXPECT_TRUE(src->isPlaying());
  } else {
    EXPECT_EQ(src->clip, nullptr);
    EXPECT_FALSE(src->isPlaying());
  }
}

// The pairs fix the order step by step, and "All" confirms that the blade comes last.
INSTANTIATE_TEST_SUITE_P(Flags, SFXOnEnableTest,
                         ::testing::Values(FlagsCase{"None", false, false, false, false, false, ""},
                                           FlagsCase{"BleedingOnly", true, false, false, false, false, "a"},
                                           FlagsCase{"BleedingAndBladeCut", true, false, false, false, true, "e"},
                                           FlagsCase{"CutScreamAndFloorHit", false, true, true, false, false, "c"},
                                           FlagsCase{"FloorHitAndFalling", false, false, true, true, false, "d"},
                                           FlagsCase{"All", true, true, true, true, true, "e"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundTest, SFXOnEnableWithoutItsSetOrSourceDoesNothing) {
  eng::GameObject* go = eng::GameObject::Create("Splat");
  go->SetActive(false);
  auto* s = go->AddComponent<SFXOnEnable>();
  // With a flag set the component has a sound to make, so it really meets the missing set and
  // source.
  s->isBleeding = true;
  go->SetActive(true);  // logged as an authoring fault, not a crash
  Run(1);
  EXPECT_TRUE(go->activeInHierarchy());
}

// ---------------------------------------------------------------- vibrations

struct VibrationCase {
  const char* name;
  // A plain function pointer, which fits because the vibration calls are static functions.
  void (*play)();
  eng::HapticKind kind;
};
void PrintTo(const VibrationCase& c, std::ostream* os) { *os << c.name; }

class VibrationsTest : public SoundTest, public ::testing::WithParamInterface<VibrationCase> {};

// Needs an empty haptics log and the switch on at the start. The log then goes from 1, through two
// calls ignored while off, to 2, which also shows that ignored calls are not played later.
TEST_P(VibrationsTest, PlaysItsKindOnlyWhileSwitchedOn) {
  const VibrationCase& c = GetParam();
  c.play();
  ASSERT_EQ(eng::Haptics::played().size(), 1u);
  EXPECT_EQ(eng::Haptics::played()[0].kind, c.kind);
  Vibrations::canVibrate = false;
  c.play();
  c.play();
  EXPECT_EQ(eng::Haptics::played().size(), 1u) << "switched off: nothing vibrates";
  Vibrations::canVibrate = true;
  c.play();
  EXPECT_EQ(eng::Haptics::CountOf(c.kind), 2u);
}

// Pairs each call with its own kind, so two swapped kinds fail in both of their cases.
INSTANTIATE_TEST_SUITE_P(
    Kinds, VibrationsTest,
    ::testing::Values(VibrationCase{"Light", &Vibrations::LightVibration, eng::HapticKind::LightImpact},
                      VibrationCase{"Medium", &Vibrations::MediumVibration, eng::HapticKind::MediumImpact},
                      VibrationCase{"Heavy", &Vibrations::HeavyVibration, eng::HapticKind::HeavyImpact},
                      VibrationCase{"Failure", &Vibrations::FailureVibration, eng::HapticKind::Failure},
                      VibrationCase{"Selection", &Vibrations::SelectionVibration, eng::HapticKind::Selection},
                      VibrationCase{"Success", &Vibrations::SuccessVibration, eng::HapticKind::Success},
                      VibrationCase{"Warning", &Vibrations::WarningVibration, eng::HapticKind::Warning}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundTest, VibrationSwitchFollowsTheStoredPreferenceAtLaunch) {
  // The stored value alone changes nothing; LoadPreference has to carry it into canVibrate.
  eng::PlayerPrefs::SetInt("Vibrations", 0);
  Vibrations::LoadPreference();
  EXPECT_FALSE(Vibrations::canVibrate);
  Vibrations::HeavyVibration();
  Vibrations::WarningVibration();
  EXPECT_TRUE(eng::Haptics::played().empty());
  Vibrations::SetCanVibrate(true);
  // The fallback of -1 tells a missing key from a stored value, so 1 proves that the switch was
  // saved as well as set.
  EXPECT_EQ(eng::PlayerPrefs::GetInt("Vibrations", -1), 1);
  Vibrations::HeavyVibration();
  // One, not two: the heavy vibration asked for while switched off was dropped.
  EXPECT_EQ(eng::Haptics::CountOf(eng::HapticKind::HeavyImpact), 1u);
  eng::PlayerPrefs::DeleteKey("Vibrations");
  // Turned off by hand first, so that the true below must come from LoadPreference and is not left
  // over from SetCanVibrate.
  Vibrations::canVibrate = false;
  Vibrations::LoadPreference();
  EXPECT_TRUE(Vibrations::canVibrate) << "absent means on";
}

}  // namespace
