/*
 * Turns stage JSON into checked layout records and assembles them into one asset. LoadStages walks
 * an index and hands the named files to ParseStageFile, which builds layouts through the Read
 * helpers and then checks spawn points and kill zones against the floor. The resulting templates
 * share ownership of immutable layouts, so copying a template is cheap. The code counts on Fail
 * throwing: statements after a failed check use the value as if it were good. Shared keeps one
 * loaded asset in a static slot until ResetShared empties it.
 */
#include "game/stages/StageData.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include "engine/core/Log.h"
#include "game/stages/StageBuilder.h"

namespace {

using eng::ContentValue;

// Rejecting NaN and infinity here matters to later checks: a NaN compares false with everything,
// so it would slip through tests such as "size <= 0".
eng::Vec3 ReadVec3(const ContentValue& v) {
  if (!v.isArray() || v.size() != 3) v.Fail("expected an array of 3 numbers");
  eng::Vec3 out(v.At(0).AsFloat(), v.At(1).AsFloat(), v.At(2).AsFloat());
  if (!eng::IsFinite(out)) v.Fail("expected finite numbers");
  return out;
}

eng::Vec3 ReadSize(const ContentValue& v) {
  eng::Vec3 s = ReadVec3(v);
  if (s.x <= 0 || s.y <= 0 || s.z <= 0) v.Fail("every size must be above 0");
  return s;
}

// An empty list gives an empty vector; callers that need points check for that themselves.
std::vector<eng::Vec3> ReadPoints(const ContentValue& list) {
  std::vector<eng::Vec3> out;
  for (const ContentValue& p : list.Elements()) out.push_back(ReadVec3(p));
  return out;
}

/// A colour: "#rrggbb" / "#rrggbbaa", or a name from the file's palette.
eng::Color ReadColor(const ContentValue& v, const std::map<std::string, eng::Color>& palette) {
  std::string text = v.AsString();
  // An empty string skips the hex branch and goes to the palette lookup, so text[0] is read only
  // when it exists.
  if (!text.empty() && text[0] == '#') {
    if (text.size() != 7 && text.size() != 9) v.Fail("a colour is #rrggbb or #rrggbbaa");
    // Digits are checked before std::stoul because stoul would accept a sign, leading spaces or a
    // "0x" prefix, and would stop quietly at the first bad character.
    for (size_t i = 1; i < text.size(); ++i)
      if (!std::isxdigit(static_cast<unsigned char>(text[i]))) v.Fail("a colour is #rrggbb or #rrggbbaa");
    unsigned rgb = static_cast<unsigned>(std::stoul(text.substr(1, 6), nullptr, 16));
    // Alpha comes from the last two digits: "#ff000080" gives 128 / 255, about 0.5. The
    // seven-character form is opaque.
    float a = text.size() == 9 ? static_cast<float>(std::stoul(text.substr(7, 2), nullptr, 16)) / 255.0f : 1.0f;
    return eng::Color::FromHex(rgb, a);
  }
  auto it = palette.find(text);
  if (it == palette.end()) v.Fail("unknown colour '" + text + "' (not in the palette)");
  return it->second;
}

PieceShape ReadShape(const ContentValue& v) {
  static const std::map<std::string, PieceShape> shapes = {
      {"box", PieceShape::Box},   {"roundedBox", PieceShape::RoundedBox}, {"cylinder", PieceShape::Cylinder},
      {"ramp", PieceShape::Ramp}, {"sphere", PieceShape::Sphere},         {"cone", PieceShape::Cone}};
  auto it = shapes.find(v.AsString());
  if (it == shapes.end()) v.Fail("unknown shape '" + v.AsString() + "'");
  return it->second;
}

PropActivation ReadActivation(const ContentValue& v) {
  PropActivation a;
  // The raw entry is kept beside the parsed fields, so it depends on the document that
  // StageLayout::source holds.
  a.entry = v;
  a.activationType = v.String("activationType");
  if (a.activationType != "Alternate" && a.activationType != "LoopBased" && a.activationType != "AlwaysOn")
    v.Get("activationType").Fail("expected \"Alternate\", \"LoopBased\" or \"AlwaysOn\"");
  // Group ids are optional at this point and limited to the layout groups 1 to 4; the Alternate
  // check below makes them required for that type.
  if (v.Has("groupIds"))
    for (const ContentValue& g : v.Array("groupIds").Elements()) a.groupIds.push_back(g.AsInt(1, 4));
  a.loopsToActivate = v.IntOr("loopsToActivate", 0);
  if (a.loopsToActivate < 0) v.Get("loopsToActivate").Fail("must not be negative");
  if (a.activationType == "Alternate" && a.groupIds.empty()) v.Fail("an Alternate prop needs groupIds");
  return a;
}

// The index i serves only to name a piece that has no name of its own, such as "Floor0". Optional
// fields fall back to the defaults used here or in StagePiece.
StagePiece ReadPiece(const ContentValue& v, const std::map<std::string, eng::Color>& palette, bool floor, size_t i) {
  StagePiece p;
  p.floor = floor;
  p.name = v.StringOr("name", std::string(floor ? "Floor" : "Prop") + std::to_string(i));
  p.shape = ReadShape(v.Get("shape"));
  p.position = ReadVec3(v.Get("at"));
  p.size = ReadSize(v.Get("size"));
  if (v.Has("rot")) p.euler = ReadVec3(v.Get("rot"));
  // Read after "rot" so that "yaw" replaces just the y angle: rot [10, 20, 30] with yaw 90 gives
  // (10, 90, 30).
  if (v.Has("yaw")) p.euler.y = v.Float("yaw");
  p.round = v.FloatOr("round", p.round);
  if (p.round < 0) v.Get("round").Fail("must not be negative");
  p.color = ReadColor(v.Get("color"), palette);
  p.solid = v.BoolOr("solid", true);
  p.glow = v.BoolOr("glow", false);
  p.art = v.StringOr("art", "");
  if (!p.art.empty() && p.art != "burner") v.Get("art").Fail("expected \"burner\"");
  p.lift = v.FloatOr("lift", 0.0f);
  // The limit applies in both directions, since a negative lift lowers the drawn mesh.
  if (std::fabs(p.lift) > 0.05f) v.Get("lift").Fail("must be within 0.05 (it only separates drawn surfaces)");
  // Spawn points are later accepted for standing over floor pieces, which means nothing if the
  // piece has no collider to stand on.
  if (floor && !p.solid) v.Fail("a floor piece must be solid");
  if (v.Has("activator")) p.activation = ReadActivation(v.Object("activator"));
  return p;
}

StageKillZone ReadKillZone(const ContentValue& v, size_t i) {
  StageKillZone z;
  z.name = v.StringOr("name", "KillZone" + std::to_string(i));
  std::string effect = v.String("effect");
  auto e = EnumFromName<KillEffect>(effect);
  if (!e) v.Get("effect").Fail("expected \"fall\", \"water\" or \"acid\"");
  z.effect = *e;
  z.position = ReadVec3(v.Get("at"));
  z.size = ReadSize(v.Get("size"));
  if (v.Has("spawnHeight")) z.spawnHeight = v.Float("spawnHeight");
  // A fall zone may leave the height out, and it then stays empty rather than 0, so readers must
  // test the optional.
  if (z.effect != KillEffect::fall && !z.spawnHeight)
    v.Fail(std::string(z.effect == KillEffect::acid ? "an " : "a ") + effect + " zone needs a spawnHeight");
  // Unless the content says otherwise, liquids draw their surface and fall zones don't.
  z.showSurface = v.BoolOr("surface", z.effect != KillEffect::fall);
  return z;
}

/// Footprint on the ground plane of a piece (its rotated bounds).
void Footprint(const StagePiece& p, eng::Vec2& lo, eng::Vec2& hi) {
  // Turns the eight corners of the size box and keeps their extremes. The result is aligned to the
  // axes, so a 4 by 4 piece at yaw 45 gives about 5.66 by 5.66. The y of lo and hi holds world z.
  eng::Quat q = eng::Euler(p.euler);
  lo = eng::Vec2(1e9f);
  hi = eng::Vec2(-1e9f);
  for (int c = 0; c < 8; ++c) {
    // The three low bits of c choose the sign per axis: c = 5 (binary 101) is the corner +x, -y,
    // +z.
    eng::Vec3 corner((c & 1 ? 0.5f : -0.5f) * p.size.x, (c & 2 ? 0.5f : -0.5f) * p.size.y,
                     (c & 4 ? 0.5f : -0.5f) * p.size.z);
    eng::Vec3 w = p.position + q * corner;
    lo = glm::min(lo, eng::Vec2(w.x, w.z));
    hi = glm::max(hi, eng::Vec2(w.x, w.z));
  }
}

// The spotlight colour isn't read from content and keeps the default of TutorialLayout.
TutorialLayout ReadTutorial(const ContentValue& v) {
  TutorialLayout t;
  t.aiSpawnParent = ReadVec3(v.Get("aiSpawnParent"));
  t.aiSpawnPoints = ReadPoints(v.Array("aiSpawnPoints"));
  if (t.aiSpawnPoints.empty()) v.Get("aiSpawnPoints").Fail("the tutorial needs bot spawn points");
  t.finalSpawnPoint = ReadVec3(v.Get("finalSpawnPoint"));
  t.spotlightPosition = ReadVec3(v.Get("spotlight"));
  ContentValue zone = v.Object("attackZone");
  t.attackZonePosition = ReadVec3(zone.Get("at"));
  t.attackZoneSize = ReadSize(zone.Get("size"));
  return t;
}

}  // namespace

// With `regular` set, the Arena theme is refused and the minimum count of rotations applies. The
// layouts of one file share its theme and void colour, and the first fault ends the parse.
std::vector<std::shared_ptr<const StageLayout>> ParseStageFile(const eng::ContentFile& file, const StageRules& rules,
                                                               bool regular) {
  ContentValue root = file.root();
  if (!root.isObject()) root.Fail("a stage file is an object");
  auto theme = EnumFromName<StageTheme>(root.String("theme"));
  if (!theme) root.Get("theme").Fail("unknown theme '" + root.String("theme") + "'");
  if (regular && *theme == StageTheme::Arena) root.Get("theme").Fail("the Arena theme is not a regular theme");

  std::map<std::string, eng::Color> palette;
  if (root.Has("palette")) {
    ContentValue pal = root.Object("palette");
    // Palette entries are read against an empty palette, so they must be hex colours and can't
    // refer to one another.
    for (const std::string& key : pal.Keys()) palette[key] = ReadColor(pal.Get(key), {});
  }
  eng::Color voidColor =
      root.Has("voidColor") ? ReadColor(root.Get("voidColor"), palette) : eng::Color(0.5f, 0.7f, 0.9f);

  ContentValue layouts = root.Array("layouts");
  if (layouts.size() == 0) layouts.Fail("a theme needs at least one layout");
  std::vector<std::shared_ptr<const StageLayout>> out;
  std::set<std::string> names;
  // Made once outside the loop, so the layouts of the file share a single owner of the document.
  auto source = std::make_shared<const eng::ContentFile>(file);
  for (const ContentValue& lv : layouts.Elements()) {
    auto l = std::make_shared<StageLayout>();
    l->file = file.name();
    l->source = source;
    l->theme = *theme;
    l->voidColor = voidColor;
    l->name = lv.String("name");
    if (l->name.empty()) lv.Get("name").Fail("a layout needs a name");
    // Catches repeats inside this file; LoadStages checks names across files.
    if (!names.insert(l->name).second) lv.Get("name").Fail("two layouts are named '" + l->name + "'");

    for (const ContentValue& a : lv.Array("altRotation").Elements()) l->altRotation.push_back(a.AsFloat());
    // The yaw is looked up at layoutIndex - 1, so with groups 1 to 4 a shorter list would be read
    // past its end.
    if (regular && static_cast<int>(l->altRotation.size()) < rules.minAltRotations)
      lv.Get("altRotation").Fail("a regular layout needs " + std::to_string(rules.minAltRotations) + " rotations");
    if (l->altRotation.empty()) lv.Get("altRotation").Fail("a layout needs at least one rotation");

    ContentValue floor = lv.Array("floor");
    if (floor.size() == 0) floor.Fail("a layout needs floor pieces");
    // The counter runs on from floor to props: after three floor pieces, the first unnamed prop is
    // "Prop3".
    size_t i = 0;
    for (const ContentValue& p : floor.Elements()) l->pieces.push_back(ReadPiece(p, palette, true, i++));
    if (lv.Has("props"))
      for (const ContentValue& p : lv.Array("props").Elements()) l->pieces.push_back(ReadPiece(p, palette, false, i++));

    bool tutorial = lv.Has("tutorial");
    // A "tutorial" entry decides first, whatever the theme; then the Arena theme, then the regular
    // minimum. The default rules give 1, 20 and 10.
    int minSpawns = tutorial ? rules.minTutorialSpawnPoints
                             : (*theme == StageTheme::Arena ? rules.minArenaSpawnPoints : rules.minRegularSpawnPoints);
    ContentValue spawns = lv.Array("spawnPoints");
    l->spawnPoints = ReadPoints(spawns);
    if (static_cast<int>(l->spawnPoints.size()) < minSpawns)
      spawns.Fail("has " + std::to_string(l->spawnPoints.size()) + " spawn points, needs at least " +
                  std::to_string(minSpawns));
    ContentValue pu = lv.Array("puSpawnPoints");
    l->puSpawnPoints = ReadPoints(pu);
    if (l->puSpawnPoints.empty()) pu.Fail("a layout needs power-up spawn points");

    // Every spawn point must stand over the floor.
    std::vector<std::pair<eng::Vec2, eng::Vec2>> prints;
    // Props are left out, so a spawn point on top of a prop still needs floor beneath it.
    for (const StagePiece& p : l->pieces)
      if (p.floor) {
        eng::Vec2 lo, hi;
        Footprint(p, lo, hi);
        prints.emplace_back(lo, hi);
      }
    // Height isn't compared, and points exactly on an edge count as over the floor.
    auto overFloor = [&](const eng::Vec3& s) {
      return std::any_of(prints.begin(), prints.end(), [&](const auto& b) {
        return s.x >= b.first.x && s.x <= b.second.x && s.z >= b.first.y && s.z <= b.second.y;
      });
    };
    for (size_t s = 0; s < l->spawnPoints.size(); ++s)
      if (!overFloor(l->spawnPoints[s])) spawns.At(s).Fail("spawn point is not over a floor piece");
    for (size_t s = 0; s < l->puSpawnPoints.size(); ++s)
      if (!overFloor(l->puSpawnPoints[s])) pu.At(s).Fail("power-up spawn point is not over a floor piece");

    ContentValue zones = lv.Array("killZones");
    // Restarted so that unnamed zones count from "KillZone0".
    i = 0;
    for (const ContentValue& z : zones.Elements()) l->killZones.push_back(ReadKillZone(z, i++));
    // The void under every edge: some zone below the floor must reach 2 units past each floor piece.
    for (const auto& [lo, hi] : prints) {
      // A single zone must span the whole margin of a piece, as overlapping zones aren't added
      // together; different pieces may rely on different zones. A piece from x = -5 to 5 needs a
      // zone from -7 to 7 or wider.
      bool covered = std::any_of(l->killZones.begin(), l->killZones.end(), [&](const StageKillZone& z) {
        eng::Vec3 zl = z.position - z.size * 0.5f, zh = z.position + z.size * 0.5f;
        return zl.x <= lo.x - 2 && zh.x >= hi.x + 2 && zl.z <= lo.y - 2 && zh.z >= hi.y + 2;
      });
      if (!covered) zones.Fail("no kill zone reaches under every edge of the floor");
    }

    if (lv.Has("hazards"))
      for (const ContentValue& h : lv.Array("hazards").Elements()) {
        if (h.String("type").empty()) h.Get("type").Fail("a hazard needs a type");
        // The result is dropped on purpose: this only rejects a malformed position at load time,
        // while the hazard entry itself is stored unparsed.
        if (h.Has("at")) ReadVec3(h.Get("at"));
        l->hazards.push_back(h);
      }
    if (tutorial) l->tutorial = ReadTutorial(lv.Object("tutorial"));
    out.push_back(std::move(l));
  }
  return out;
}

// Layout names must be unique across regular themes, tutorial and arenas, because the `unique`
// helper shares one set for the whole load.
std::shared_ptr<Stages> LoadStages(const eng::ContentFile& index,
                                   const std::function<eng::ContentFile(const std::string&)>& load,
                                   const StageRules& rules) {
  auto stages = std::make_shared<Stages>();
  ContentValue root = index.root();
  std::set<std::string> allNames;
  auto unique = [&](const ContentValue& at, const std::shared_ptr<const StageLayout>& l) {
    if (!allNames.insert(l->name).second) at.Fail("the layout name '" + l->name + "' is used twice");
  };

  // A stage file named by the index: a path inside the content folder.
  auto fileOf = [](const ContentValue& v) {
    std::string name = v.AsString();
    // Both forms are tested because they can differ: "../x.json" joined to "stages/" still lands
    // in the content folder, but taken alone it leaves it.
    if (!eng::Content::InsideContentFolder(name) || !eng::Content::InsideContentFolder("stages/" + name))
      v.Fail("the path leaves the content folder");
    return name;
  };
  ContentValue themes = root.Array("themes");
  if (themes.size() == 0) themes.Fail("at least one theme is needed");
  for (const ContentValue& t : themes.Elements()) {
    auto layouts = ParseStageFile(load(fileOf(t)), rules, true);
    // front() is valid because ParseStageFile refuses a file without layouts.
    StageTheme theme = layouts.front()->theme;
    for (const auto& [seen, data] : stages->stages)
      if (seen == theme) t.Fail("the theme " + std::string(EnumName(theme)) + " is listed twice");
    stageData data;
    for (auto& l : layouts) {
      unique(t, l);
      data.layOuts.push_back(StageTemplate{l});
    }
    stages->stages.emplace_back(theme, std::move(data));
  }

  ContentValue tut = root.Get("tutorial");
  // Parsed as not regular, so a single rotation is enough. Only the first layout becomes the
  // tutorial stage, and it must carry the tutorial extras.
  auto tutorial = ParseStageFile(load(fileOf(tut)), rules, false);
  if (!tutorial.front()->tutorial) tut.Fail("the tutorial stage has no \"tutorial\" entry");
  unique(tut, tutorial.front());
  stages->oBStage = StageTemplate{tutorial.front()};

  ContentValue arena = root.Get("arena");
  auto arenas = ParseStageFile(load(fileOf(arena)), rules, false);
  for (auto& l : arenas) unique(arena, l);
  ContentValue variants = root.Object("arenaVariants");
  // The four keys are required, but two of them may name the same layout and then share it.
  for (const char* key : {"default", "small", "medium", "big"}) {
    std::string name = variants.String(key);
    auto it = std::find_if(arenas.begin(), arenas.end(), [&](const auto& l) { return l->name == name; });
    if (it == arenas.end()) variants.Get(key).Fail("no arena layout is named '" + name + "'");
    stages->arenaVariants[key] = StageTemplate{*it};
  }
  // A copy of the template, so SetArenaStage can replace it later without changing the "default"
  // variant.
  stages->ArenaStage = stages->arenaVariants["default"];
  return stages;
}

std::shared_ptr<Stages> LoadStages(const StageRules& rules) {
  return LoadStages(
      eng::Content::Load("stages/stages.json"),
      [](const std::string& name) { return eng::Content::Load("stages/" + name); }, rules);
}

namespace {
// The local static is created on first call, which avoids depending on the initialisation order of
// globals.
std::shared_ptr<Stages>& SharedSlot() {
  static std::shared_ptr<Stages> shared;
  return shared;
}
}  // namespace

std::shared_ptr<Stages> Stages::Shared() {
  auto& slot = SharedSlot();
  // If loading throws, the slot stays empty and the next call tries again.
  if (!slot) slot = LoadStages();
  return slot;
}

// Holders of the old pointer keep their asset alive, so old and new assets can exist side by side
// after a reload.
void Stages::ResetShared() { SharedSlot().reset(); }

// The returned pointer refers into this asset's map and is valid only while the asset lives. Using
// find keeps an unknown name from adding an empty entry.
const StageTemplate* Stages::ArenaVariant(const std::string& variant) const {
  auto it = arenaVariants.find(variant);
  return it == arenaVariants.end() ? nullptr : &it->second;
}

const StageTemplate* Stages::FindLayout(StageTheme theme, const std::string& name) const {
  for (const auto& [t, data] : stages)
    if (t == theme)
      for (const StageTemplate& l : data.layOuts)
        if (l.name() == name) return &l;
  return nullptr;
}

// A layout shared by several arena variants appears once per variant, so callers may see
// duplicates.
std::vector<StageTemplate> Stages::AllTemplates() const {
  std::vector<StageTemplate> out;
  for (const auto& [t, data] : stages) out.insert(out.end(), data.layOuts.begin(), data.layOuts.end());
  if (oBStage) out.push_back(oBStage);
  for (const char* key : {"default", "small", "medium", "big"})
    if (auto* a = ArenaVariant(key)) out.push_back(*a);
  return out;
}

eng::Prefab StageTemplate::prefab() const {
  // The lambda captures its own shared pointer, so the prefab still works after the template is
  // replaced or destroyed.
  auto l = layout;
  return [l]() { return BuildStage(l, nullptr); };
}
