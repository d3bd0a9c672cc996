/*
 * Turns the difficulty file into tables of level ranges and picks the range for an arena level.
 * ParseTables, LoadTables and Load all end in FromContent, which reads the named records first and
 * then the tables that refer to them by name. Values are checked while they are read, so a bad
 * file throws instead of giving a partly filled table.
 */
#include "game/core/ArenaDifficulty.h"

#include <limits>

#include "engine/platform/Content.h"

namespace {

constexpr int kMaxCharacters = 64;
constexpr float kMaxSeconds = 3600.0f;

DifficultySettings ReadSettings(const eng::ContentValue& v) {
  DifficultySettings s;
  const eng::ContentValue label = v.Get("gameDifficulty");
  auto difficulty = EnumFromName<GameDifficulty>(label.AsString());
  // Fail has to throw here, because the next line dereferences the optional without another check.
  if (!difficulty) label.Fail("expected one of noob, easy, medium, hard, extreme");
  s.gameDifficulty = *difficulty;
  // Fewer than four would leave the arena results without three ranked characters once the player is out.
  s.minPlumboCount = v.Int("minPlumboCount", 4, kMaxCharacters);
  // The minimum just read is the lower bound, so it must be read first: with a minimum of 6, a
  // maximum of 5 is refused.
  s.maxPlumboCount = v.Int("maxPlumboCount", s.minPlumboCount, kMaxCharacters);
  s.reactionTime = v.Float("reactionTime", 0.0f, 100.0f);
  s.attackCoolDown = v.Float("attackCoolDown", 0.0f, 60.0f);
  s.powerUpsCount = v.Int("powerUpsCount", 0, 32);
  s.powerUpRespawnTime = v.Float("powerUpRespawnTime", 0.1f, kMaxSeconds);
  s.powerUpUsedHelicopter = v.Bool("powerUpUsedHelicopter");
  s.powerUpUsedIron = v.Bool("powerUpUsedIron");
  s.powerUpUsedFast = v.Bool("powerUpUsedFast");
  s.arenaPlayTime = v.Float("arenaPlayTime", 1.0f, kMaxSeconds);
  return s;
}

}  // namespace

const DiffRange* ArenaDifficulty::RangeForLevel(int level) const {
  // With ranges 0..4 and 5..9, level 7 gets the second; level 20 matches neither and falls to the
  // last, as would a level in a gap or below the first range. The pointer leads into diffRanges
  // and is good only while that vector is unchanged.
  for (const DiffRange& r : diffRanges)
    if (r.levelStart <= level && level <= r.levelEnd) return &r;
  return diffRanges.empty() ? nullptr : &diffRanges.back();
}

std::map<std::string, ArenaDifficulty> ArenaDifficulty::FromContent(const eng::ContentValue& root) {
  std::map<std::string, DifficultySettings> records;
  const eng::ContentValue recordsValue = root.Object("difficultySettings");
  // Each record is checked here, even one that no table refers to.
  for (const std::string& key : recordsValue.Keys()) records[key] = ReadSettings(recordsValue.Object(key));

  std::map<std::string, ArenaDifficulty> tables;
  const eng::ContentValue tablesValue = root.Object("tables");
  for (const std::string& tableName : tablesValue.Keys()) {
    const eng::ContentValue table = tablesValue.Array(tableName);
    if (table.size() == 0) table.Fail("a difficulty table needs at least one range");
    ArenaDifficulty difficulty;
    for (const eng::ContentValue& entry : table.Elements()) {
      DiffRange range;
      const eng::ContentValue ref = entry.Get("difficultySettings");
      auto it = records.find(ref.AsString());
      if (it == records.end()) ref.Fail("no difficulty record of that name under \"difficultySettings\"");
      // The record is copied, so ranges that name the same record do not share it afterwards.
      range.difficultySettings = it->second;
      range.levelStart = entry.Int("levelStart", 0, std::numeric_limits<int>::max());
      range.levelEnd = entry.Int("levelEnd", range.levelStart, std::numeric_limits<int>::max());
      difficulty.diffRanges.push_back(range);
    }
    tables[tableName] = std::move(difficulty);
  }
  if (!tables.count(kDefaultTable)) tablesValue.Get(kDefaultTable);  // throws "...: missing"
  return tables;
}

std::map<std::string, ArenaDifficulty> ArenaDifficulty::ParseTables(const std::string& name, const std::string& text) {
  return FromContent(eng::Content::Parse(name, text).root());
}

std::map<std::string, ArenaDifficulty> ArenaDifficulty::LoadTables(const std::string& fileName) {
  // The loaded file is a temporary that lives until FromContent returns; the tables hold copies
  // and do not need it afterwards.
  return FromContent(eng::Content::Load(fileName).root());
}

ArenaDifficulty ArenaDifficulty::Load(const std::string& fileName, const std::string& table) {
  // Kept in a variable because a missing table is reported through the file's own root after the
  // tables are built.
  eng::ContentFile file = eng::Content::Load(fileName);
  auto tables = FromContent(file.root());
  auto it = tables.find(table);
  if (it == tables.end()) file.root().Object("tables").Get(table);  // throws "...: missing"
  return it->second;
}
