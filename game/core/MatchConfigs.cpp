#include "game/core/MatchConfigs.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "engine/platform/Content.h"
#include "engine/render/Texture.h"
#include "game/core/ContentMemo.h"

namespace {

/// "#RRGGBB" to a colour; anything else is a fault of the entry.
eng::Color ParseHex(const eng::ContentValue& v) {
  const std::string s = v.AsString();
  if (s.size() != 7 || s[0] != '#') v.Fail("expected a colour written \"#RRGGBB\", got \"" + s + "\"");
  unsigned rgb = 0;
  for (size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    unsigned d = 0;
    if (c >= '0' && c <= '9') {
      d = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      d = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      d = static_cast<unsigned>(c - 'A' + 10);
    } else {
      v.Fail("expected a colour written \"#RRGGBB\", got \"" + s + "\"");
    }
    rgb = rgb * 16 + d;
  }
  return eng::Color::FromHex(rgb);
}

BotNamesConfig ReadBotNames(const std::string& fileName) {
  const eng::ContentFile file = eng::Content::Load(fileName);
  const eng::ContentValue list = file.root().Array("botNames");
  BotNamesConfig cfg;
  std::set<std::string> seen;
  for (const eng::ContentValue& e : list.Elements()) {
    std::string name = e.AsString();
    if (name.empty()) e.Fail("a bot name is empty");
    if (!seen.insert(name).second) e.Fail("the bot name \"" + name + "\" is listed twice");
    cfg.botNames.push_back(std::move(name));
  }
  if (cfg.botNames.size() < 12) list.Fail("needs at least 12 bot names");
  return cfg;
}

/// The flags as authored, without their sprites.
CountryFlags ReadFlags(const std::string& fileName) {
  const eng::ContentFile file = eng::Content::Load(fileName);
  const eng::ContentValue list = file.root().Array("flags");
  CountryFlags cfg;
  for (const eng::ContentValue& e : list.Elements()) {
    FlagDef def;
    def.code = e.String("code");
    const std::string stripes = e.String("stripes");
    if (stripes != "vertical" && stripes != "horizontal")
      e.Get("stripes").Fail("expected \"vertical\" or \"horizontal\"");
    def.horizontal = stripes == "horizontal";
    const eng::ContentValue colors = e.Array("colors");
    if (colors.size() < 1 || colors.size() > 8) colors.Fail("expected 1 to 8 colours");
    for (const eng::ContentValue& c : colors.Elements()) def.colors.push_back(ParseHex(c));
    cfg.defs.push_back(std::move(def));
  }
  if (cfg.defs.empty()) list.Fail("needs at least one flag");
  return cfg;
}

PlayerColorConfig ReadPlayerColors(const std::string& fileName) {
  const eng::ContentFile file = eng::Content::Load(fileName);
  const eng::ContentValue list = file.root().Array("playerColors");
  PlayerColorConfig cfg;
  for (const eng::ContentValue& e : list.Elements()) cfg.playerColors.push_back(ParseHex(e.Get("hex")));
  if (cfg.playerColors.size() < 6) list.Fail("needs at least 6 colours (entry 5 is the tutorial boss's)");
  return cfg;
}

// Every match loads the three lists; each is read and checked once per process while its file stays the same.
ContentMemo<BotNamesConfig>& BotNamesMemo() {
  static ContentMemo<BotNamesConfig> memo;
  return memo;
}
ContentMemo<CountryFlags>& FlagsMemo() {
  static ContentMemo<CountryFlags> memo;
  return memo;
}
ContentMemo<PlayerColorConfig>& PlayerColorsMemo() {
  static ContentMemo<PlayerColorConfig> memo;
  return memo;
}

}  // namespace

BotNamesConfig BotNamesConfig::Load(const std::string& fileName) { return BotNamesMemo().Get(fileName, ReadBotNames); }

CountryFlags CountryFlags::Load(const std::string& fileName) {
  // Sprites are made for each load: a texture belongs to the renderer of the run that shows it.
  CountryFlags cfg = FlagsMemo().Get(fileName, ReadFlags);
  cfg.MakeSprites();
  return cfg;
}

namespace {

constexpr int kFlagPixelsWide = 24, kFlagPixelsHigh = 16;

/// The stripes of a flag as RGBA8 rows, bottom row first.
std::vector<uint8_t> PaintFlagPixels(const FlagDef& def) {
  std::vector<uint8_t> px(static_cast<size_t>(kFlagPixelsWide * kFlagPixelsHigh * 4));
  const int n = static_cast<int>(def.colors.size());
  for (int y = 0; y < kFlagPixelsHigh; ++y) {
    for (int x = 0; x < kFlagPixelsWide; ++x) {
      // Rows are stored bottom first, so a horizontal flag's first stripe is the top one.
      const int stripe = def.horizontal ? ((kFlagPixelsHigh - 1 - y) * n) / kFlagPixelsHigh : (x * n) / kFlagPixelsWide;
      const eng::Color& c = def.colors[static_cast<size_t>(stripe)];
      uint8_t* p = &px[static_cast<size_t>((y * kFlagPixelsWide + x) * 4)];
      p[0] = static_cast<uint8_t>(c.r * 255.0f + 0.5f);
      p[1] = static_cast<uint8_t>(c.g * 255.0f + 0.5f);
      p[2] = static_cast<uint8_t>(c.b * 255.0f + 0.5f);
      p[3] = 255;
    }
  }
  return px;
}

/// Everything a flag's pixels depend on: its stripe direction and colours.
using FlagPixelsKey = std::pair<bool, std::vector<float>>;

FlagPixelsKey FlagPixelsKeyOf(const FlagDef& def) {
  FlagPixelsKey key{def.horizontal, {}};
  key.second.reserve(def.colors.size() * 4);
  for (const eng::Color& c : def.colors) key.second.insert(key.second.end(), {c.r, c.g, c.b, c.a});
  return key;
}

/// A flag's pixels, painted once per process for each stripe direction and colour list (every match shows the
/// same few dozen flags).
const std::vector<uint8_t>& FlagPixels(const FlagDef& def) {
  static std::map<FlagPixelsKey, std::vector<uint8_t>> painted;
  FlagPixelsKey key = FlagPixelsKeyOf(def);
  auto it = painted.find(key);
  if (it == painted.end()) it = painted.emplace(std::move(key), PaintFlagPixels(def)).first;
  return it->second;
}

}  // namespace

void CountryFlags::MakeSprites() {
  flags.clear();
  flags.reserve(defs.size());
  for (const FlagDef& def : defs) {
    // Each load gets textures of its own, filled from the pixels painted once.
    auto tex = eng::Texture::FromPixels(kFlagPixelsWide, kFlagPixelsHigh, FlagPixels(def));
    tex->name = "flag_" + def.code;
    flags.push_back(eng::Sprite::Create(tex, 100));
  }
}

PlayerColorConfig PlayerColorConfig::Load(const std::string& fileName) {
  return PlayerColorsMemo().Get(fileName, ReadPlayerColors);
}

size_t MatchConfigLoadsServedFromMemory() {
  return BotNamesMemo().served() + FlagsMemo().served() + PlayerColorsMemo().served();
}
