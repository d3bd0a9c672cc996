#pragma once
/// A small HTTP GET on libcurl: runs on a worker thread, completes on the main thread during a frame. Nothing
/// ever waits for a worker: a request still running when the system goes away is cancelled and left to end on
/// its own, so quitting or leaving a scene is never held up by the network.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"

namespace eng {

/// The outcome of a web request.
struct WebResponse {
  bool ok = false;  // a response with status 200–299 arrived in time
  long status = 0;  // HTTP status, 0 when none arrived
  std::string body;
  std::string error;  // why it failed (time-out, refused, bad address…), empty on success
};

/// Engine system that runs requests and calls their completion handlers on the main thread.
class WebRequest : public EngineSystem {
 public:
  using Done = std::function<void(const WebResponse&)>;
  WebRequest();
  /// Cancels the requests still running without waiting for them (finished workers are joined); their
  /// handlers are not called.
  ~WebRequest() override;

  /// Starts a GET of `url` (http or https only); `done` runs in a later frame, after the components' Update.
  void Get(const std::string& url, float timeoutSeconds, Done done);
  /// The engine's web request system, added on first use.
  static WebRequest& Of(Engine& engine);
  /// Shorthand: Of(current engine).Get(…).
  static void Send(const std::string& url, float timeoutSeconds, Done done);

  size_t pending() const { return requests_.size(); }
  void PostUpdate() override;

  /// Runs a GET on the calling thread (what the worker does); it stops early, failing with "cancelled", once
  /// `cancel` is set. The time-out bounds the whole transfer, name resolution and connection included.
  static WebResponse Fetch(const std::string& url, float timeoutSeconds, const std::atomic<bool>* cancel = nullptr);

  /// Worker threads of every engine still running (cancelled ones included), for tests.
  static int RunningWorkers() { return running_.load(); }

 private:
  /// What a worker shares with the system; the worker keeps it alive when the system goes first.
  struct Shared {
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
    WebResponse result;
  };
  struct Pending {
    std::thread worker;
    std::shared_ptr<Shared> shared;
    Done done;
  };
  std::vector<Pending> requests_;
  static inline std::atomic<int> running_{0};
};

}  // namespace eng
