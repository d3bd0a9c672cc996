/*
 * Turns match events into analytics events. Analytics listens to the mission events of
 * MatchServices, normalises the mission name and calls SendDeltaEvent, whose Add helpers fill one
 * JSON object that SendEvent passes to the analytics service, when there is one, and writes to the
 * log. The helpers rely on the underscore form that formatMissionName produces. Separately,
 * AppsFlyerInterEvents waits for the publishing services and, once a full day has passed since the
 * stored first launch, runs a milestone check on the stored match count.
 */
#include "game/analytics/Analytics.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/core/DataHolder.h"
#include "game/core/Enums.h"
#include "game/core/MatchServices.h"
#include "game/core/Rank.h"
#include "game/publishing/VelkWrapper.h"

namespace {

/// Pieces of the formatted name split at "_".
std::pair<std::string, std::string> Pieces(const std::string& formatted) {
  // "3_garden_b" gives "3" and "garden": the second piece ends at the next underscore and the rest
  // is dropped. A name without an underscore comes back whole, with an empty second piece.
  size_t cut = formatted.find('_');
  if (cut == std::string::npos) return {formatted, ""};
  std::string rest = formatted.substr(cut + 1);
  return {formatted.substr(0, cut), rest.substr(0, rest.find('_'))};
}

bool InTutorial() {
  MatchServices* gm = MatchServices::current.get();
  // Without a current match the answer is false, so names are then reported as for a normal level.
  return gm && gm->GetTutorialStage() != TutorialStage::NotTutorial;
}

bool InArena() {
  DataHolder* holder = DataHolder::Instance.get();
  return holder && holder->gameMode == GameMode::Arena;
}

// Strings are returned bare because dump() would put quotes around them; numbers and nested values
// go through dump().
std::string ValueText(const nlohmann::ordered_json& v) {
  if (v.is_boolean()) return v.get<bool>() ? "True" : "False";
  if (v.is_string()) return v.get<std::string>();
  return v.dump();
}

}  // namespace

// ---------------------------------------------------------------- SendDeltaEvent

MissionData& SendDeltaEvent::AddMissionBase(MissionData& data, const std::string& missionName) {
  auto [first, second] = Pieces(missionName);
  int id = 0;
  // from_chars stops at the first non-digit, so "12b" reads as 12. Empty, non-numeric or
  // out-of-range text sets an error and falls back to 0.
  auto r = std::from_chars(first.data(), first.data() + first.size(), id);
  if (r.ec != std::errc()) id = 0;
  std::string name = second;
  // The tutorial is tested before the arena, so it wins when both hold; AddMapName uses the same
  // order. Both replace whatever was read from the name.
  if (InTutorial()) {
    id = 0;
    name = "kitchen";
  } else if (InArena()) {
    id = -1;
    name = "new arena: Arena";
  }
  data[EventParams::isTutorial] = false;
  data[EventParams::missionID] = id;
  data[EventParams::missionName] = name;
  return data;
}

MissionData& SendDeltaEvent::AddMissionStartedType(MissionData& data, bool usedRevive) {
  data[EventParams::missionStartedType] = usedRevive ? "revive" : "new";
  return data;
}

MissionData& SendDeltaEvent::AddSkinName(MissionData& data) {
  // With nothing stored the index is 0, so the skin reported is the enum value 0.
  data[EventParams::skinName] =
      std::string(EnumName(static_cast<PlumboType>(eng::PlayerPrefs::GetInt("ChosenPlumbo", 0))));
  return data;
}

MissionData& SendDeltaEvent::AddMapName(MissionData& data, const std::string& mapName) {
  if (InTutorial())
    data[EventParams::mapName] = "kitchen";
  else if (InArena())
    data[EventParams::mapName] = "Arena";
  else
    data[EventParams::mapName] = Pieces(mapName).second;
  return data;
}

MissionData& SendDeltaEvent::AddUserScore(MissionData& data, int /*playerScore*/) {
  // The value sent is the stored rank; the score argument is not used.
  data[EventParams::userScore] = RankProgress::StoredRank();
  return data;
}

MissionData& SendDeltaEvent::AddDeathType(MissionData& data, const std::string& deathType) {
  data[EventParams::deathType] = deathType;
  return data;
}

MissionData& SendDeltaEvent::AddRVAvailableValue(MissionData& data, bool isRVAvailable) {
  data[EventParams::rvIsAvailableIND] = isRVAvailable;
  return data;
}

MissionData& SendDeltaEvent::AddPowerUpInfo(MissionData& data, int puHelicopter, int puFast, int /*puIron*/) {
  data[EventParams::helicopterPU] = puHelicopter;
  data[EventParams::fastWurstPU] = puFast;
  return data;
}

void SendDeltaEvent::MissionStarted(const std::string& missionName, bool usedRevive) {
  // Starts as an empty object rather than null, so the data is a JSON object from the outset. The
  // fields are logged in the order the helpers add them.
  MissionData d = MissionData::object();
  AddMissionBase(d, missionName);
  AddMissionStartedType(d, usedRevive);
  AddSkinName(d);
  AddMapName(d, missionName);
  SendEvent(EventNames::missionStarted, d);
}

void SendDeltaEvent::MissionCompleted(int playerScore, const std::string& missionName, bool usedRevive,
                                      int puHelicopter, int puFast, int puIron) {
  MissionData d = MissionData::object();
  AddMissionBase(d, missionName);
  AddMissionStartedType(d, usedRevive);
  AddSkinName(d);
  AddMapName(d, missionName);
  AddUserScore(d, playerScore);
  AddPowerUpInfo(d, puHelicopter, puFast, puIron);
  SendEvent(EventNames::missionCompleted, d);
}

void SendDeltaEvent::MissionFailed(int playerScore, const std::string& missionName, const std::string& deathType,
                                   bool usedRevive, bool isRVAvailable, int puHelicopter, int puFast, int puIron) {
  MissionData d = MissionData::object();
  AddMissionBase(d, missionName);
  AddMissionStartedType(d, usedRevive);
  AddSkinName(d);
  AddMapName(d, missionName);
  AddUserScore(d, playerScore);
  AddDeathType(d, deathType);
  AddRVAvailableValue(d, isRVAvailable);
  AddPowerUpInfo(d, puHelicopter, puFast, puIron);
  SendEvent(EventNames::missionFailed, d);
}

void SendDeltaEvent::SendEvent(const std::string& eventName, const MissionData& data) {
  VelkAnalyticsService* analytics = VelkMgr::Instance().Analytics();
  VelkWrapper::NativeLog(std::string("SendEvent:: ANALYTICS") + (analytics ? "True" : "False"));
  // The data is written out and parsed again to convert it from MissionData to the service's
  // VelkParams type.
  if (analytics) analytics->LogEvent(4, eventName, VelkParams::parse(data.dump()), false);
  // Logged whether or not a service exists, so events can be followed without one. The text is an
  // argument, not the format, because its values may contain braces.
  eng::log::Warn("{}", OutputEvent(eventName, data));
}

std::string SendDeltaEvent::OutputEvent(const std::string& name, const MissionData& data) {
  std::string text = fmt::format("#### Event::{0}\n", name);
  for (auto it = data.begin(); it != data.end(); ++it) text += fmt::format("\t{0}::{1}\n", it.key(), ValueText(*it));
  return text;
}

// ---------------------------------------------------------------- Analytics

void Analytics::Awake() {
  // The handlers capture this, so the subscriptions are collected in subs_ and dropped together in
  // OnDestroy; one left behind would call into a destroyed component.
  subs_.Add(MatchServices::OnMissionStart.Subscribe(
      [this](std::string name, bool revive) { LogMissionStarted(name, revive); }));
  subs_.Add(MatchServices::OnMissionCompleted.Subscribe(
      [this](int score, std::string name, bool revive, int heli, int fast, int iron) {
        LogMissionCompleted(score, name, revive, heli, fast, iron);
      }));
  subs_.Add(MatchServices::OnMissionFailed.Subscribe(
      [this](int score, std::string name, std::string death, bool revive, bool rv, int heli, int fast, int iron) {
        LogMissionFailed(score, name, death, revive, rv, heli, fast, iron);
      }));
}

void Analytics::OnDestroy() { subs_.Dispose(); }

// "Level 3-Garden" is lowered to "level 3-garden", loses "level" and the space to become
// "3-garden", and ends as "3_garden", which Pieces splits into id 3 and name "garden".
std::string Analytics::formatMissionName(const std::string& name) {
  std::string s = name;
  // tolower is undefined for negative values other than EOF, so each character is taken as
  // unsigned char.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Must follow the lowering, since only lower-case "level" is searched for. Each pass restarts
  // from the beginning, so repeated occurrences are removed too.
  for (size_t at; (at = s.find("level")) != std::string::npos;) s.erase(at, 5);
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  std::replace(s.begin(), s.end(), '-', '_');
  return s;
}

void Analytics::LogMissionStarted(const std::string& missionName, bool usedRevive) {
  SendDeltaEvent::MissionStarted(formatMissionName(missionName), usedRevive);
}

void Analytics::LogMissionCompleted(int score, const std::string& missionName, bool usedRevive, int heli, int fast,
                                    int iron) {
  SendDeltaEvent::MissionCompleted(score, formatMissionName(missionName), usedRevive, heli, fast, iron);
}

void Analytics::LogMissionFailed(int score, const std::string& missionName, const std::string& deathType,
                                 bool usedRevive, bool isRVAvailable, int heli, int fast, int iron) {
  SendDeltaEvent::MissionFailed(score, formatMissionName(missionName), deathType, usedRevive, isRVAvailable, heli, fast,
                                iron);
}

// ---------------------------------------------------------------- LogDNA

bool LogDNA::Send(const std::string& eventName, const VelkParams& data) {
  return VelkWrapper::LogEvent(eventName, data);
}

std::string LogDNA::LogEventToConsole(const std::string& eventName, const VelkParams& data) {
  std::string text = "#### DELTA DNA EVENT";
  text += fmt::format("Event Name::{0}", eventName);
  if (data.is_object())
    for (auto it = data.begin(); it != data.end(); ++it)
      text += fmt::format("\n{0}::{1}", it.key(), ValueText(nlohmann::ordered_json(*it)));
  VelkWrapper::NativeLog(text);
  return text;
}

// ---------------------------------------------------------------- AppsFlyerInterEvents

void AppsFlyerInterEvents::Awake() {
  // A duplicate leaves Instance alone, and Start then skips the routine for it, so the milestone
  // check is not run twice side by side.
  if (Instance) return;
  Instance = this;
  eng::Engine::Get().DontDestroyOnLoad(gameObject()->transform()->root()->gameObject());
}

void AppsFlyerInterEvents::Start() {
  if (Instance.get() == this) StartRoutine(CheckMilestone());
}

void AppsFlyerInterEvents::OnDestroy() {
  if (Instance.get() == this) Instance.Reset();
}

void AppsFlyerInterEvents::LogInterstitial() { eng::PlayerPrefs::AddInt(kInterstitialCountKey, 1); }

bool AppsFlyerInterEvents::IsEventSent() const { return eng::PlayerPrefs::GetInt(kEventSentKey, 0) == 1; }

void AppsFlyerInterEvents::SendRelevantEvents() {
  if (IsEventSent()) return;
  const int won = eng::PlayerPrefs::GetInt("TotalMatchesPlayed", 0);
  if (won >= levelsCompletedRequirement) {
    if (VelkAppsFlyerService* af = VelkMgr::Instance().AppsFlyer()) af->LogEvent("High_Lvl", VelkParams::object());
    VelkWrapper::NativeLog("AppsFlyerInterEvents:: High_Inter totalLevels: " + std::to_string(won));
  }
  // Stored whether or not the count reached the requirement, so this check is made once and later
  // calls return at the top.
  eng::PlayerPrefs::SetInt(kEventSentKey, 1);
}

std::string AppsFlyerInterEvents::FormatDate(std::time_t t) {
  std::tm tm{};
  // Writes local time; EvaluateDate reads it back with mktime, which also expects local time. The
  // two have to stay matched.
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

int AppsFlyerInterEvents::EvaluateDate() { return EvaluateDate(std::time(nullptr)); }

// The first call stores now as the launch date and returns 0. Later calls count whole 24-hour
// periods, not calendar days: 36 hours is 129600 / 86400 = 1.5, which is cut to 1.
int AppsFlyerInterEvents::EvaluateDate(std::time_t now) {
  std::string s = eng::PlayerPrefs::GetString(kLaunchDateKey, "");
  if (s.empty()) {
    s = FormatDate(now);
    eng::PlayerPrefs::SetString(kLaunchDateKey, s);
  }
  std::tm tm{};
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
  std::time_t first = 0;  // a text that does not read counts as the earliest date
  char tail = 0;
  // The extra %c catches trailing text: "2024-01-02 03:04:05" fills 6 fields, while the same text
  // followed by "x" fills 7 and is rejected.
  if (std::sscanf(s.c_str(), "%d-%d-%d %d:%d:%d%c", &y, &mo, &d, &h, &mi, &se, &tail) == 6) {
    // tm counts years from 1900 and months from 0, so 2024-01 becomes 124 and 0.
    tm.tm_year = y - 1900, tm.tm_mon = mo - 1, tm.tm_mday = d, tm.tm_hour = h, tm.tm_min = mi, tm.tm_sec = se;
    // A negative value makes mktime work out for itself whether daylight saving time applied on
    // that date.
    tm.tm_isdst = -1;
    std::time_t parsed = std::mktime(&tm);
    if (parsed != static_cast<std::time_t>(-1)) first = parsed;
  }
  // A clock set back to before the first launch gives a negative difference, which is raised to 0
  // days.
  const int days = static_cast<int>(std::max<double>(0.0, std::difftime(now, first)) / 86400.0);
  eng::log::Info("Days since first launch:{}", days);
  return days;
}

eng::Routine AppsFlyerInterEvents::CheckMilestone() {
  // The waits run in order: the facade, then its configuration, then the AppsFlyer service, so
  // each is in place before the next is asked for.
  co_await eng::WaitUntil{[] { return VelkWrapper::Exists() && VelkWrapper::Instance()->IsVelkReady; }};
  co_await eng::WaitUntil{[] { return VelkWrapper::_configurationLoaded; }};
  co_await eng::WaitUntil{[] { return VelkMgr::Instance().AppsFlyer() != nullptr; }};
  // Waits about a second by adding up frame times, resuming once per frame.
  for (float left = 1.0f; left > 0; left -= eng::Time::deltaTime()) co_await eng::NextFrame{};
  // On the day of the first launch the result is 0 and nothing is sent or marked; the check is
  // tried again when the routine next runs.
  if (EvaluateDate() > 0) SendRelevantEvents();
}

eng::GameObject* BuildAnalytics(eng::Transform* parent) {
  eng::GameObject* go = eng::GameObject::Create("Analytics", parent);
  go->AddComponent<Analytics>();
  // This object is created without a parent and survives scene loads, so a later call finds the
  // existing one and adds only the Analytics object.
  if (!AppsFlyerInterEvents::Exists())
    eng::GameObject::Create("AppsFlyerInterEvents")->AddComponent<AppsFlyerInterEvents>();
  return go;
}
