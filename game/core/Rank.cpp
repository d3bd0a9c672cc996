/*
 * Turns ranks.json into validated rank entries and reads the player's stored rank and win counter.
 * FromContent does the checking, and both Parse and Load go through it, so a bad entry ends in a
 * ContentError before a rank list exists. Asset keeps one loaded list for the whole process until
 * UnloadAsset drops it. StoredRank reads the preference store on its own and limits its answer to
 * the first ten entries, which FromContent guarantees are there.
 */
#include "game/core/Rank.h"

#include <algorithm>
#include <set>

#include "engine/core/Log.h"
#include "engine/platform/Content.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/core/GameSession.h"
#include "game/core/Prefs.h"
#include "game/core/StoredCounter.h"

namespace {

// Each hex digit shifts the sum by a factor of 16: "#000A1F" runs through 0, 0, 0, 10, 161 and
// 2591. Both letter cases are accepted, but a short form such as "#FFF" fails the length check.
eng::Color ParseColour(const eng::ContentValue& v) {
  const std::string s = v.AsString();
  unsigned rgb = 0;
  bool ok = s.size() == 7 && s[0] == '#';
  for (size_t i = 1; ok && i < s.size(); ++i) {
    const char c = s[i];
    unsigned d = 0;
    if (c >= '0' && c <= '9')
      d = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
      d = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      d = static_cast<unsigned>(c - 'A' + 10);
    else
      ok = false;
    rgb = rgb * 16 + d;
  }
  if (!ok) v.Fail("expected a colour written \"#RRGGBB\", got \"" + s + "\"");
  return eng::Color::FromHex(rgb);
}

RankEmblem ParseEmblem(const eng::ContentValue& e) {
  static const std::set<std::string> shapes = {"circle", "shield", "hexagon", "diamond", "star", "burst"};
  static const std::set<std::string> marks = {"chevron", "star", "crown"};
  RankEmblem out;
  out.shape = e.String("shape");
  if (!shapes.count(out.shape))
    e.Get("shape").Fail("unknown shape \"" + out.shape + "\" (circle, shield, hexagon, diamond, star or burst)");
  out.fill = ParseColour(e.Get("fill"));
  out.rim = ParseColour(e.Get("rim"));
  out.mark = e.String("mark");
  if (!marks.count(out.mark)) e.Get("mark").Fail("unknown mark \"" + out.mark + "\" (chevron, star or crown)");
  out.marks = e.Int("marks", 1, 3);
  out.crown = e.BoolOr("crown", false);
  return out;
}

// Sits inside a function so that the pointer is constructed on first use, whatever the order of
// static initialisation.
std::shared_ptr<PlayerRanks>& Shared() {
  static std::shared_ptr<PlayerRanks> ranks;
  return ranks;
}

// `what` is 0 for an entry that is not a whole number and 1 for one out of range, so each kind is
// warned about separately.
bool FirstReport(int what) {
  static std::set<int> reported;
  return reported.insert(what).second;
}

}  // namespace

PlayerRanks PlayerRanks::FromContent(const eng::ContentFile& file) {
  const eng::ContentValue list = file.root().Array("ranks");
  // Only the minimum is enforced. Entries past the tenth are checked and kept, though StoredRank
  // never returns their index.
  if (list.size() < static_cast<size_t>(kRankCount))
    list.Fail("needs " + std::to_string(kRankCount) + " ranks (0 to " + std::to_string(kLastRank) + "), has " +
              std::to_string(list.size()));
  PlayerRanks out;
  for (const eng::ContentValue& e : list.Elements()) {
    Rank r;
    r.title = e.String("title");
    if (r.title.empty()) e.Get("title").Fail("a rank needs a title");
    const eng::ContentValue amount = e.Get("rankUpAmount");
    r.rankUpAmount = amount.AsInt();
    if (r.rankUpAmount < 1)
      amount.Fail("needs at least 1 counted win to leave the rank, got " + std::to_string(r.rankUpAmount));
    r.emblem = ParseEmblem(e.Object("emblem"));
    out.ranks.push_back(std::move(r));
  }
  return out;
}

PlayerRanks PlayerRanks::Parse(const std::string& name, const std::string& text) {
  return FromContent(eng::Content::Parse(name, text));
}

PlayerRanks PlayerRanks::Load(const std::string& fileName) { return FromContent(eng::Content::Load(fileName)); }

std::shared_ptr<PlayerRanks> PlayerRanks::Asset() {
  // If Load throws, nothing is assigned and the next call tries again.
  if (!Shared()) Shared() = std::make_shared<PlayerRanks>(Load());
  return Shared();
}

// Drops only the shared reference; callers still holding the pointer keep the old ranks alive.
void PlayerRanks::UnloadAsset() { Shared().reset(); }

int RankProgress::StoredRank() {
  if (!eng::PlayerPrefs::HasKey(kRankKey)) return 0;
  if (Prefs::HoldsNonInt(kRankKey)) {
    if (FirstReport(0)) eng::log::Warn("PlayerRankView: stored \"{}\" is not a whole number; using rank 0", kRankKey);
    return 0;
  }
  const int r = Prefs::GetInt(kRankKey);
  // A stored 12 becomes 9 and a stored -3 becomes 0, so the result can index `ranks` directly. The
  // stored entry itself is left as it is.
  const int clamped = std::clamp(r, 0, PlayerRanks::kLastRank);
  if (clamped != r && FirstReport(1))
    eng::log::Warn("PlayerRankView: stored \"{}\" = {} is outside 0..{}; using {}", kRankKey, r, PlayerRanks::kLastRank,
                   clamped);
  return clamped;
}

int RankProgress::StoredMatchesPlayed() { return StoredCounter::Read(kMatchesKey); }
