/*
 * Resolves the clip ids of one content object against a SoundBank and later draws random clips
 * from the resulting lists. Load stops at the first bad entry, so a config it returns has each
 * played list filled and each single clip set.
 */
#include "game/audio/SFXConfig.h"

#include "engine/core/Random.h"
#include "game/audio/SoundBank.h"

namespace {

// Appends in file order without removing duplicates, so an id listed twice is twice as likely to
// be drawn. `played` decides whether an empty list is an error.
void ReadList(const SoundBank& bank, const eng::ContentValue& sfx, const char* key, bool played,
              std::vector<SFXConfig::Clip>& out) {
  eng::ContentValue list = sfx.Array(key);
  if (played && list.size() == 0) list.Fail("the list is empty, but it is played: give at least one sound");
  for (const eng::ContentValue& id : list.Elements()) out.push_back(bank.Require(id));
}

}  // namespace

std::shared_ptr<SFXConfig> SFXConfig::Load(const SoundBank& bank, const eng::ContentValue& sfx) {
  auto c = std::make_shared<SFXConfig>();
  // Pick uses these two to name the place in the content when a list turns out empty.
  c->file = sfx.file();
  c->section = sfx.path();
  // onHitScream has no caller; the other lists are played by attacks, knockbacks, cuts, bleeding and falls.
  ReadList(bank, sfx, "onAttack", true, c->onAttack);
  ReadList(bank, sfx, "onHitScream", false, c->onHitScream);
  ReadList(bank, sfx, "onHit", true, c->onHit);
  ReadList(bank, sfx, "onCut", true, c->onCut);
  ReadList(bank, sfx, "onBleed", true, c->onBleed);
  ReadList(bank, sfx, "onFalling", true, c->onFalling);
  c->onDrown = bank.Require(sfx.Get("onDrown"));
  c->onFloorHit = bank.Require(sfx.Get("onFloorHit"));
  c->onBladeCut = bank.Require(sfx.Get("onBladeCut"));
  c->onHammerHit = bank.Require(sfx.Get("onHammerHit"));
  c->onGrow = bank.Require(sfx.Get("onGrow"));
  return c;
}

std::shared_ptr<SFXConfig> SFXConfig::LoadDefault(const SoundBank& bank) {
  eng::ContentFile f = eng::Content::Load(SoundBank::kFile);
  return Load(bank, f.root().Object("sfx"));
}

SFXConfig::Clip SFXConfig::Pick(const std::vector<Clip>& list, const char* name) const {
  if (list.empty())
    throw eng::ContentError(file + ": " + section + ".\"" + name + "\": the list is empty, so no sound can be drawn");
  // This relies on Range leaving out its upper bound: three clips must give 0, 1 or 2.
  return list[static_cast<size_t>(eng::Random::Global().Range(0, static_cast<int>(list.size())))];
}
