/*
 * Runs HTTP GETs through libcurl, one thread per request, and delivers each result in the thread
 * that calls PostUpdate. Get puts a Pending in requests_ and starts a worker that calls Fetch; the
 * worker writes its result into the shared block and raises finished, and PostUpdate later joins
 * it and calls the handler. Cancelling goes the other way, from the destructor through the shared
 * flag to libcurl's progress callback. requests_ has no lock, so Get and PostUpdate belong on the
 * same thread.
 */
#include "engine/platform/WebRequest.h"

#include <curl/curl.h>

#include <mutex>

#include "engine/core/Log.h"
#include "engine/platform/Device.h"

namespace eng {
namespace {

// Taking fewer bytes than offered makes libcurl end the transfer with a write error, so an answer
// above 4194304 bytes fails as a whole and Fetch drops what was buffered.
size_t Append(char* data, size_t size, size_t n, void* user) {
  auto* body = static_cast<std::string*>(user);
  constexpr size_t kMaxBody = 4u << 20;  // a probe answer; refuse to buffer more
  if (body->size() + size * n > kMaxBody) return 0;
  body->append(data, size * n);
  return size * n;
}

/// Progress callback: a non-zero answer aborts the transfer.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // Null when Fetch was called without a flag; the transfer then runs to its end or its time-out.
  const auto* cancel = static_cast<const std::atomic<bool>*>(user);
  return cancel && cancel->load(std::memory_order_relaxed) ? 1 : 0;
}

// Also called from Fetch, which is static and can run before any WebRequest exists.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

WebRequest::WebRequest() { GlobalInit(); }

WebRequest::~WebRequest() {
  for (auto& p : requests_) {
    p.shared->cancel.store(true);
    if (!p.worker.joinable()) continue;
    // A std::thread destroyed while joinable ends the program, so each worker is joined or
    // detached. After finished is set a worker only lowers a counter, so this join is short.
    if (p.shared->finished.load(std::memory_order_acquire))
      p.worker.join();
    else
      p.worker.detach();  // it ends by itself soon (cancelled, and bounded by its time-out in any case)
  }
}

WebResponse WebRequest::Fetch(const std::string& url, float timeoutSeconds, const std::atomic<bool>* cancel) {
  WebResponse r;
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
    r.error = "only http and https addresses are supported";
    return r;
  }
  GlobalInit();
  CURL* curl = curl_easy_init();
  if (!curl) {
    r.error = "curl_easy_init failed";
    return r;
  }
  char errbuf[CURL_ERROR_SIZE] = {0};
  // 2.5 seconds gives 2500 ms; zero or a negative value gives 10 seconds.
  long timeoutMs = timeoutSeconds > 0 ? static_cast<long>(timeoutSeconds * 1000.0f) : 10000L;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM-based time-outs
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
  // libcurl calls the progress function only with this switched off; without it a cancel would go
  // unseen.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, cancel);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // The prefix test above sees only the first address, not the ones a server redirects to.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, Device::app().shortName.c_str());
  CURLcode rc = curl_easy_perform(curl);
  // CURLE_OK means only that an answer arrived: a 404 lands here with ok false, status 404 and its
  // body kept.
  if (rc == CURLE_OK) {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
    r.ok = r.status >= 200 && r.status < 300;
    if (!r.ok) r.error = "HTTP status " + std::to_string(r.status);
  } else {
    r.error = rc == CURLE_ABORTED_BY_CALLBACK ? "cancelled" : (errbuf[0] ? errbuf : curl_easy_strerror(rc));
    r.body.clear();
  }
  curl_easy_cleanup(curl);
  return r;
}

void WebRequest::Get(const std::string& url, float timeoutSeconds, Done done) {
  auto shared = std::make_shared<Shared>();
  running_.fetch_add(1);
  // The worker captures no `this`, because the system may be destroyed while it runs.
  std::thread worker([shared, url, timeoutSeconds] {
    shared->result = Fetch(url, timeoutSeconds, &shared->cancel);
    // Stored after the result, with release order, so that whoever reads true with acquire also
    // sees the complete result.
    shared->finished.store(true, std::memory_order_release);
    running_.fetch_sub(1);
  });
  requests_.push_back(Pending{std::move(worker), std::move(shared), std::move(done)});
}

WebRequest& WebRequest::Of(Engine& engine) {
  if (auto* w = engine.GetSystem<WebRequest>()) return *w;
  return *engine.AddOwnedSystem(std::make_unique<WebRequest>());
}

void WebRequest::Send(const std::string& url, float timeoutSeconds, Done done) {
  Of(Engine::Get()).Get(url, timeoutSeconds, std::move(done));
}

void WebRequest::PostUpdate() {
  if (requests_.empty()) return;
  std::vector<Pending> ready;
  for (size_t i = 0; i < requests_.size();) {
    if (requests_[i].shared->finished.load(std::memory_order_acquire)) {
      requests_[i].worker.join();
      ready.push_back(std::move(requests_[i]));
      // The next entry moves into slot i, so i stays where it is.
      requests_.erase(requests_.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  // Handlers may start new requests; they were moved out first.
  for (auto& p : ready) {
    const WebResponse& r = p.shared->result;
    if (!p.done) continue;
    // One handler's exception is logged here so that the remaining handlers still run.
    try {
      p.done(r);
    } catch (const std::exception& e) {
      log::Error("WebRequest completion handler failed: {}", e.what());
    }
  }
}

}  // namespace eng
