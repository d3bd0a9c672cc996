#pragma once
/// Every match reported to the publisher's analytics as a mission (started, completed, failed), the attribution
/// milestone "High_Lvl", and a small logger for other events.
#include <ctime>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "game/publishing/VelkServices.h"

/// Event names of the analytics vocabulary.
struct EventNames {
  static constexpr const char* missionFailed = "missionFailed";
  static constexpr const char* missionCompleted = "missionCompleted";
  static constexpr const char* missionStarted = "missionStarted";
  static constexpr const char* dailyTask = "dailyTasks";
  static constexpr const char* popUp = "popUp";
  static constexpr const char* gameTransaction = "gameTransaction";
  static constexpr const char* visitShop = "visitShop";
};

/// Parameter names of the analytics vocabulary, each equal to its own name (the ones this game sends, and the
/// iron power-up count that it does not).
struct EventParams {
  static constexpr const char* isTutorial = "isTutorial";
  static constexpr const char* missionID = "missionID";
  static constexpr const char* missionName = "missionName";
  static constexpr const char* missionStartedType = "missionStartedType";
  static constexpr const char* skinName = "skinName";
  static constexpr const char* mapName = "mapName";
  static constexpr const char* userScore = "userScore";
  static constexpr const char* deathType = "deathType";
  static constexpr const char* rvIsAvailableIND = "rvIsAvailableIND";
  static constexpr const char* helicopterPU = "helicopterPU";
  static constexpr const char* fastWurstPU = "fastWurstPU";
  static constexpr const char* ironWeenyPU = "ironWeenyPU";
};

/// A parameter map kept in the order it was filled.
using MissionData = nlohmann::ordered_json;

/// Builds the mission events' parameter maps and hands them to the services' analytics (target mask 4).
class SendDeltaEvent {
 public:
  static void MissionStarted(const std::string& missionName, bool usedRevive);
  static void MissionCompleted(int playerScore, const std::string& missionName, bool usedRevive, int puHelicopter,
                               int puFast, int puIron);
  static void MissionFailed(int playerScore, const std::string& missionName, const std::string& deathType,
                            bool usedRevive, bool isRVAvailable, int puHelicopter, int puFast, int puIron);

  // Parameter steps; `missionName` is the formatted name ("12_garden").
  static MissionData& AddMissionBase(MissionData& data, const std::string& missionName);
  static MissionData& AddMissionStartedType(MissionData& data, bool usedRevive);
  static MissionData& AddSkinName(MissionData& data);
  static MissionData& AddMapName(MissionData& data, const std::string& mapName);
  static MissionData& AddUserScore(MissionData& data, int playerScore);
  static MissionData& AddDeathType(MissionData& data, const std::string& deathType);
  static MissionData& AddRVAvailableValue(MissionData& data, bool isRVAvailable);
  static MissionData& AddPowerUpInfo(MissionData& data, int puHelicopter, int puFast, int puIron);

  /// To the services' analytics interface when there is one (asked anew each time), and always to the log.
  static void SendEvent(const std::string& eventName, const MissionData& data);
  /// The "#### Event::" warning listing every entry in order.
  static std::string OutputEvent(const std::string& name, const MissionData& data);
};

/// Listens to the match manager's mission notifications while it exists.
class Analytics : public eng::Component {
 public:
  void Awake() override;
  void OnDestroy() override;

  /// Lower case, without "level" and spaces, "-" as "_": "Level 12 - Garden" → "12_garden".
  static std::string formatMissionName(const std::string& name);
  void LogMissionStarted(const std::string& missionName, bool usedRevive);
  void LogMissionCompleted(int score, const std::string& missionName, bool usedRevive, int heli, int fast, int iron);
  void LogMissionFailed(int score, const std::string& missionName, const std::string& deathType, bool usedRevive,
                        bool isRVAvailable, int heli, int fast, int iron);

 private:
  eng::CompositeSubscription subs_;
};

/// General events outside the mission set.
class LogDNA {
 public:
  /// The facade's LogEvent.
  static bool Send(const std::string& eventName, const VelkParams& data);
  /// "#### DELTA DNA EVENT" with the name and entries, to the native log.
  static std::string LogEventToConsole(const std::string& eventName, const VelkParams& data);
};

/// Counts interstitials and sends the attribution milestone "High_Lvl" once, to long-time winners.
class AppsFlyerInterEvents : public eng::Component {
 public:
  static constexpr const char* kInterstitialCountKey = "interstitialCountLog";
  static constexpr const char* kEventSentKey = "AppsFlyerEventSent";
  static constexpr const char* kLaunchDateKey = "AppLaunchDate";

  /// The first one created; it survives scene loads.
  static inline eng::Ref<AppsFlyerInterEvents> Instance;
  static bool Exists() { return static_cast<bool>(Instance); }

  /// Games won needed for the milestone.
  int levelsCompletedRequirement = 15;

  void Awake() override;
  /// Starts the milestone check.
  void Start() override;
  void OnDestroy() override;

  /// One more interstitial shown and closed ("interstitialCountLog" + 1).
  static void LogInterstitial();
  bool IsEventSent() const;
  /// Once: "High_Lvl" when enough games were won; marks the check done either way.
  void SendRelevantEvents();
  /// Whole days since the first evaluation ("AppLaunchDate", written on the first call).
  int EvaluateDate();
  int EvaluateDate(std::time_t now);
  /// The text a date is stored as ("2026-12-22 20:40:00", local time).
  static std::string FormatDate(std::time_t t);

 private:
  eng::Routine CheckMilestone();
};

/// The game scene's analytics object: "Analytics" with the mission listener, plus the persistent milestone
/// component when there is none yet.
eng::GameObject* BuildAnalytics(eng::Transform* parent = nullptr);
