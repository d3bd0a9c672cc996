#pragma once
/// The A/B experiments of a program run: which variant (group) of the configured experiment this player is in,
/// fetched once the publishing services are up, and handed to the experiment's handler before the first match.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "game/publishing/VelkServices.h"

/// The configured experiment: its test key, the responses it expects, and its persisted state.
class ABTestData {
 public:
  std::string test_key;
  std::vector<std::string> validResponses;

  // Persisted under the test key followed by "_group", "_state" and "_remove_users"; saved after every write.
  std::string Group() const;
  void SetGroup(const std::string& value);
  std::string State() const;
  void SetState(const std::string& value);
  bool DidSendRemoveUsers() const;
  void SetDidSendRemoveUsers(bool value);
};

/// A group as the experiments pass it: a name, or none (the response held no text).
using ABGroup = std::optional<std::string>;

/// The engagement request for one experiment and the extraction of its group.
class AbTestService {
 public:
  static constexpr const char* decisionPoint = "needGLD";
  static constexpr const char* kControl = "Control";

  /// The experiment being requested.
  static inline std::shared_ptr<ABTestData> testData;
  /// The group of `testData` was received (the name is spelled so).
  static inline eng::Event<std::shared_ptr<ABTestData>, const ABGroup&> OnRecievedConfiguration;

  /// Stores `data` and runs RequestResponse on `owner`; without data raises OnRecievedConfiguration(.., "").
  static void Initialize(eng::Component* owner, std::shared_ptr<ABTestData> data);
  /// Waits for the facade to be ready, 0.1 s more, then requests the engagement "needGLD" {"testName": key}.
  static eng::Routine RequestResponse();
  /// The engagement answer: group from data["parameters"]["gldVersion"] ("Control" when unreadable or empty,
  /// none when not text), then OnRecievedConfiguration.
  static void ProcessResponse(const std::string& test_name, const VelkParams& data);
  /// Logs the response's entries.
  static void LogTestData(const std::string& test_name, const VelkParams& data);
  /// The parameters of the request: {"testName": test_key}.
  static VelkParams GenerateDecisionEventData();

  /// Forgets the request state and handlers (a fresh program run; tests).
  static void Reset();

 private:
  static inline eng::Subscription engagementSub_;
};

/// Starts the experiment request once per run and routes the answer to its handler.
class ABTestController : public eng::Component {
 public:
  /// The first controller created.
  static inline eng::Ref<ABTestController> Instance;

  /// The configured experiment (authored).
  std::shared_ptr<ABTestData> abTestData;
  bool waitingForABTest = false;
  bool isABTestInitialized = false;

  void Awake() override;
  void OnDestroy() override;

  /// Starts the request routine (the facade's configuration step calls it once per run).
  void ABTestInitialize();
  bool IsABTestInitialized() const { return isABTestInitialized; }
  /// Marks the experiments initialised and hands `result` to the handler the test key selects.
  void OnRecieveABTestConfiguration(std::shared_ptr<ABTestData> testData, const ABGroup& result);

 private:
  eng::Routine Request();
  eng::Subscription configSub_;
};

/// Two flags of the tutorial-and-colours experiment.
class AbTutorialNColors : public eng::Component {
 public:
  static inline eng::Ref<AbTutorialNColors> Instance;
  /// Authored default of ABState.
  bool AbDefault = false;
  bool ABState = false;
  bool newTutorial = false;
  bool newColors = false;

  /// Becomes Instance when there is none (and survives scene loads); ABState = AbDefault.
  void Awake() override;
  /// "V1.2.0_NewTutorialB": new tutorial; "V1.2.0_ColorChangeC": new colours; anything else: neither.
  void HandleResponse(const ABGroup& result);
  bool IsNewTutorial() const { return newTutorial; }
  bool IsNewColors() const { return newColors; }
  void ToggleNewTutorial() { newTutorial = !newTutorial; }
  void ToggleNewColors() { newColors = !newColors; }
};

/// Whether the game starts in the arena mode, and whether the lobby shows the arena button.
class AbNewArena : public eng::Component {
 public:
  static inline eng::Ref<AbNewArena> Instance;
  // Authored.
  bool isUsingArena = false;
  bool showArena = true;
  bool isUsingArenaNew = true;
  bool showArenaNew = true;
  // Current flags, taken from the authored ones on creation.
  bool isUsingArenaDefault = false;
  bool showArenaDefault = true;
  bool showSuperSayanDefault = true;

  /// Becomes Instance when there is none (and survives scene loads); copies the authored flags.
  void Awake() override;
  /// An AbNewArena exists (the loading scene asks before IsArenaActive).
  static bool Exists() { return static_cast<bool>(Instance); }
  bool IsArenaActive() const { return isUsingArenaDefault; }
  bool ShouldShowArenaBtn() const { return showArenaDefault; }
  bool IsUsingSuperSayan() const { return showSuperSayanDefault; }
  void ToggleArena() { isUsingArenaDefault = !isUsingArenaDefault; }
  void ToggleSuperSayan() { showSuperSayanDefault = !showSuperSayanDefault; }
};

/// The handler of the arena-size experiment, set by whoever owns it (it needs the stage list); called with the
/// group when the test key is "V1.3.0_ArenaSize".
using ArenaSizeHandler = std::function<void(const ABGroup&)>;
void SetArenaSizeHandler(ArenaSizeHandler handler);

/// The boot scene's experiment objects: a persistent "ABTests" object with the controller (configured for
/// `testKey`), AbNewArena (authored `isUsingArena`), AbTutorialNColors and ABTestDifferentArenas.
eng::GameObject* BuildABTests(eng::Transform* parent = nullptr, const std::string& testKey = "V1.3.0_ArenaSize",
                              bool isUsingArena = false);
