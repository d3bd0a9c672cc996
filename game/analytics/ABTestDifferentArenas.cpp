/*
 * Applies the arena-size group to the running game. Awake registers a handler with the experiment
 * controller; an answer, or a forced choice from ForceArenaStage, is mapped to a row, and Apply
 * writes that row's stage, difficulty and character count into the shared stage list, DataHolder
 * and debug settings. Resolve runs first in Apply, so the shared assets are not needed until a row
 * is applied.
 */
#include "game/analytics/ABTestDifferentArenas.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/core/DataHolder.h"
#include "game/core/DebugData.h"

void ABTestDifferentArenas::Awake() {
  if (Instance) return;
  Instance = this;
  eng::Engine::Get().DontDestroyOnLoad(gameObject()->transform()->root()->gameObject());
  // The handler is stored outside this component, so it holds a Ref and checks it on each call
  // instead of capturing this.
  eng::Ref<ABTestDifferentArenas> self(this);
  SetArenaSizeHandler([self](const ABGroup& g) {
    if (ABTestDifferentArenas* h = self.get()) h->HandleResponse(g);
  });
}

void ABTestDifferentArenas::OnDestroy() {
  // A duplicate must not unhook the handler that belongs to the registered instance.
  if (Instance.get() != this) return;
  Instance.Reset();
  SetArenaSizeHandler(nullptr);
}

void ABTestDifferentArenas::HandleResponse(const ABGroup& result) {
  // An absent group equals none of the names below, so it stays on this row.
  Row row = Row::Default;
  if (result == ABGroup("V1.3.0_SmallArenaB"))
    row = Row::Small;
  else if (result == ABGroup("V1.3.0_MediumArenaC"))
    row = Row::Medium;
  else if (result == ABGroup("V1.3.0_BigArenaD"))
    row = Row::Big;
  Apply(row);
}

void ABTestDifferentArenas::ForceArenaStage(int stageNum) {
  Apply(stageNum == 1 ? Row::Small : stageNum == 2 ? Row::Medium : stageNum == 3 ? Row::Big : Row::Default);
}

void ABTestDifferentArenas::Resolve() {
  if (!stagesRef) stagesRef = Stages::Shared();
  auto fill = [this](StageTemplate& t, const char* variant) {
    // A stage that is already set wins over the shared one, which also makes repeated calls
    // harmless to it.
    if (t) return;
    if (const StageTemplate* v = stagesRef->ArenaVariant(variant)) t = *v;
  };
  fill(defaultArena, "default");
  fill(smallArena, "small");
  fill(mediumArena, "medium");
  fill(bigArena, "big");
  // The tables are loaded only while at least one is empty; take then fills just the empty ones,
  // and a name not found leaves its table empty.
  if (defaultDiff.diffRanges.empty() || smallDiff.diffRanges.empty() || mediumDiff.diffRanges.empty() ||
      bigDiff.diffRanges.empty()) {
    auto tables = ArenaDifficulty::LoadTables();
    auto take = [&tables](ArenaDifficulty& d, const char* name) {
      if (!d.diffRanges.empty()) return;
      auto it = tables.find(name);
      if (it != tables.end()) d = it->second;
    };
    take(defaultDiff, "default");
    take(smallDiff, "small");
    take(mediumDiff, "medium");
    take(bigDiff, "big");
  }
}

void ABTestDifferentArenas::Apply(Row row) {
  Resolve();
  const StageTemplate* arena = &defaultArena;
  const ArenaDifficulty* diff = &defaultDiff;
  // Stays null for the default row, which leaves "PlayerAmountArena" as it is. The medium row
  // copies the value of "PlayerAmountMediumArena" into it.
  const char* amountKey = nullptr;
  switch (row) {
    case Row::Small:
      arena = &smallArena, diff = &smallDiff, amountKey = "PlayerAmountSmallArena";
      break;
    case Row::Medium:
      arena = &mediumArena, diff = &mediumDiff, amountKey = "PlayerAmountMediumArena";
      break;
    case Row::Big:
      arena = &bigArena, diff = &bigDiff, amountKey = "PlayerAmountBigArena";
      break;
    case Row::Default:
      break;
  }
  if (*arena)
    stagesRef->SetArenaStage(*arena);
  else
    eng::log::Warn("=== AB TEST no arena stage for this group; the arena stage stays");
  if (DataHolder* holder = DataHolder::Instance.get()) holder->arenaDifficulty = *diff;
  if (amountKey) {
    std::shared_ptr<DebugData> settings = DebugData::Asset();
    settings->DebugFloatSettings().Set("PlayerAmountArena", settings->DebugArenaSettings()[amountKey]);
  }
}
