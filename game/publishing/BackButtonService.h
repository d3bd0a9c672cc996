#pragma once
/// The device back key: offered to the publishing services first, then to registered handlers from the last
/// registered to the first, stopping at the first that takes it.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

/// Something that reacts to the back key.
class BackButtonHandler {
 public:
  virtual ~BackButtonHandler() = default;
  /// True when the key was handled.
  virtual bool HandleBackButton() = 0;
  /// Named in log lines.
  virtual std::string Description() const { return "BackButtonHandler"; }
};

class BackButtonService : public eng::Component {
 public:
  /// The service, created on demand as the persistent object "BackButtonService".
  static BackButtonService* Instance();
  static inline bool isApplicationQuitting = false;

  std::vector<BackButtonHandler*> backButtonHandlers;

  /// Adds `h` (ignored while quitting); a handler already listed is warned about and added again.
  static void Register(BackButtonHandler* h);
  /// Removes every entry of `h` (ignored while quitting).
  static void Unregister(BackButtonHandler* h);

  void Awake() override;
  /// Starts with an empty handler list.
  void OnEnable() override;
  /// Each frame the back key goes down: the services first, then the handlers.
  void Update() override;
  void OnDestroy() override;

  /// What a back-key press does (Update calls it); true when someone took the key.
  bool ProcessBackButton();

 private:
  static inline eng::Ref<BackButtonService> instance_;
};
