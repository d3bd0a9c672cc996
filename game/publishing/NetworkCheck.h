#pragma once
/// The connectivity probe beside the facade, and the no-internet popup it can show.
#include <map>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Ref.h"

class NetworkCheck : public eng::Component {
 public:
  /// Address probed every `checkDelayTime` seconds (with "?p=<random>" so no cache answers); empty: no probing.
  static inline std::string probeAddress = "https://example.com/";
  /// Probe in runs without a window too (off by default so headless runs never touch the network).
  static inline bool probeWhenHeadless = false;

  /// False until the first probe completes.
  bool isConnected = false;
  /// Seconds between probes.
  float checkDelayTime = 5.0f;

  /// Starts the probe loop.
  void Start() override;

  bool HasInternetConnection() const { return isConnected; }
  bool IsNoConnectionPopupActive() const;
  void ShowNoInternetConnectionMessage();

  /// Applies a finished probe: connected when the request is done and at least one byte arrived. Going offline
  /// is logged once, and so is coming back.
  void OnProbeDone(bool done, size_t bytesReceived);
  /// Probes completed so far.
  int probes() const { return probes_; }

 private:
  eng::Routine CheckConnection();
  int probes_ = 0;
  bool offlineReported_ = false;
};

/// The popup shown when the game needs the network and has none.
class NoInternetHUD : public eng::Component {
 public:
  /// Name of the popup's template in the program's resources.
  static inline std::string path = "NoInternetPrefab";
  static inline bool isNoInternetActive = false;
  /// The program's named templates the popup is loaded from (screens may register their own "NoInternetPrefab").
  static inline std::map<std::string, eng::Prefab> resources;
  /// Registers the built-in popup under `path` unless a template is registered there already.
  static void RegisterDefaultTemplate();
  /// The built-in popup: a full-screen canvas with the message and an OK control that hides it.
  static eng::GameObject* BuildDefaultPopup();

  /// Creates the popup from the template named by `path`; logs an error and stops when there is none.
  static void Show();
  /// Clears isNoInternetActive and destroys the popup.
  void Hide();
  /// The back key hides the popup.
  void Update() override;
  /// A popup gone with its scene no longer counts as shown.
  void OnDestroy() override;

 private:
  static inline eng::Ref<eng::GameObject> shown_;
};
