// Every tunable number of the settings asset has a range: values at its ends load, values beyond them are a
// content error naming the file, the dictionary and the key; the ranges leave room for retuning.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/platform/Content.h"
#include "game/core/DebugData.h"

namespace {

using nlohmann::json;

json Shipped() {
  std::ifstream in(eng::Content::PathOf(DebugData::kFileName));
  std::stringstream ss;
  ss << in.rdbuf();
  return json::parse(ss.str());
}

std::string LoadError(const json& j) {
  try {
    DebugData::Parse("settings.json", j.dump());
  } catch (const eng::ContentError& e) {
    return e.what();
  }
  return "";
}

struct Dict {
  const char* name;
  bool arena;
};
const Dict kDicts[] = {{"debugFloatSettings", false}, {"debugArenaSettings", true}};

}  // namespace

TEST(SettingsRanges, EveryKeyTheGameReadsHasARange) {
  for (const std::string& k : DebugData::Required().floatKeys) EXPECT_NE(DebugData::RangeOf(false, k), nullptr) << k;
  for (const std::string& k : DebugData::Required().arenaKeys) EXPECT_NE(DebugData::RangeOf(true, k), nullptr) << k;
}

TEST(SettingsRanges, BothEndsLoadAndBeyondIsAContentErrorNamingTheKey) {
  const json shipped = Shipped();
  for (const Dict& d : kDicts) {
    for (auto it = shipped[d.name].begin(); it != shipped[d.name].end(); ++it) {
      const DebugData::Range* r = DebugData::RangeOf(d.arena, it.key());
      if (!r) continue;
      SCOPED_TRACE(std::string(d.name) + "." + it.key());
      for (float ok : {r->min, r->max}) {
        json j = shipped;
        j[d.name][it.key()] = ok;
        EXPECT_EQ(LoadError(j), "") << ok;
      }
      const float below = r->min - std::max(0.001f, std::fabs(r->min) * 0.01f);
      for (double bad : {double(below), double(r->max) * 1.01 + 0.001, -1e9, 1e9}) {
        json j = shipped;
        j[d.name][it.key()] = bad;
        const std::string m = LoadError(j);
        EXPECT_NE(m.find("settings.json: " + std::string(d.name) + ".\"" + it.key() + "\""), std::string::npos)
            << bad << ": " << m;
        EXPECT_NE(m.find("out of range"), std::string::npos) << m;
      }
    }
  }
}

// The faults that used to leave a match that never ends, stall the tutorial, or fail naming no file.
TEST(SettingsRanges, TheValuesThatBrokeMatchesAreRefused) {
  const json shipped = Shipped();
  const std::pair<const char*, double> faults[] = {
      {"PlayerAmount", 0}, {"PlayerAmount", -5}, {"PlayerAmount", 1e9}, {"HitPower", -1}, {"InitialSize", 1000}};
  for (auto [key, value] : faults) {
    json j = shipped;
    j["debugFloatSettings"][key] = value;
    EXPECT_NE(LoadError(j).find(std::string("\"") + key + "\""), std::string::npos) << key << " = " << value;
  }
}

// Retuning the shipped numbers three times smaller or larger stays valid (the fields of view excepted: their
// range is the physical one below 180 degrees).
TEST(SettingsRanges, RetuningByAFactorOfThreeStaysValid) {
  const json shipped = Shipped();
  for (const Dict& d : kDicts)
    for (auto it = shipped[d.name].begin(); it != shipped[d.name].end(); ++it) {
      const DebugData::Range* r = DebugData::RangeOf(d.arena, it.key());
      if (!r || it.key().find("FOV") != std::string::npos || it.key().find("Zoom") != std::string::npos) continue;
      const float v = it.value().get<float>();
      for (float factor : {0.3f, 3.0f}) {
        const float tuned = v * factor;
        // Counts stay whole and at least the smallest match.
        if (it.key().find("PlayerAmount") != std::string::npos && tuned < 2) continue;
        EXPECT_TRUE(tuned >= r->min && tuned <= r->max) << d.name << "." << it.key() << " x" << factor;
      }
    }
}

TEST(SettingsRanges, AKeyGivenTwiceIsRefused) {
  std::string text = Shipped().dump();
  const size_t at = text.find("\"HitPower\":");
  ASSERT_NE(at, std::string::npos);
  text.insert(at, "\"HitPower\":5,");
  try {
    DebugData::Parse("settings.json", text);
    FAIL() << "a duplicate key was taken";
  } catch (const eng::ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("\"HitPower\": the key is given twice"), std::string::npos) << e.what();
  }
}
