#pragma once
/// A small HTTP GET on libcurl: runs on a worker thread, completes on the main thread during a frame.
#include <functional>
#include <future>
#include <memory>
#include <string>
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
  /// Waits for requests still running (each is bounded by its time-out); their handlers are not called.
  ~WebRequest() override;

  /// Starts a GET of `url` (http or https only); `done` runs in a later frame, after the components' Update.
  void Get(const std::string& url, float timeoutSeconds, Done done);
  /// The engine's web request system, added on first use.
  static WebRequest& Of(Engine& engine);
  /// Shorthand: Of(current engine).Get(…).
  static void Send(const std::string& url, float timeoutSeconds, Done done);

  size_t pending() const { return requests_.size(); }
  void PostUpdate() override;

  /// Runs a GET on the calling thread (what the worker does).
  static WebResponse Fetch(const std::string& url, float timeoutSeconds);

 private:
  struct Pending {
    std::future<WebResponse> result;
    Done done;
  };
  std::vector<Pending> requests_;
};

}  // namespace eng
