#include "engine/platform/WebRequest.h"

#include <curl/curl.h>

#include <chrono>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/platform/Device.h"

namespace eng {
namespace {

size_t Append(char* data, size_t size, size_t n, void* user) {
  auto* body = static_cast<std::string*>(user);
  constexpr size_t kMaxBody = 4u << 20;  // a probe answer; refuse to buffer more
  if (body->size() + size * n > kMaxBody) return 0;
  body->append(data, size * n);
  return size * n;
}

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

WebRequest::WebRequest() { GlobalInit(); }

WebRequest::~WebRequest() {
  for (auto& p : requests_)
    if (p.result.valid()) p.result.wait();
}

WebResponse WebRequest::Fetch(const std::string& url, float timeoutSeconds) {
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
  long timeoutMs = timeoutSeconds > 0 ? static_cast<long>(timeoutSeconds * 1000.0f) : 10000L;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM-based time-outs
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, Device::app().shortName.c_str());
  CURLcode rc = curl_easy_perform(curl);
  if (rc == CURLE_OK) {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
    r.ok = r.status >= 200 && r.status < 300;
    if (!r.ok) r.error = "HTTP status " + std::to_string(r.status);
  } else {
    r.error = errbuf[0] ? errbuf : curl_easy_strerror(rc);
    r.body.clear();
  }
  curl_easy_cleanup(curl);
  return r;
}

void WebRequest::Get(const std::string& url, float timeoutSeconds, Done done) {
  requests_.push_back(Pending{std::async(std::launch::async, Fetch, url, timeoutSeconds), std::move(done)});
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
    if (requests_[i].result.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
      ready.push_back(std::move(requests_[i]));
      requests_.erase(requests_.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  // Handlers may start new requests; they were moved out first.
  for (auto& p : ready) {
    WebResponse r = p.result.get();
    if (!r.ok) log::Debug("WebRequest failed: {}", r.error);
    if (!p.done) continue;
    try {
      p.done(r);
    } catch (const std::exception& e) {
      log::Error("WebRequest completion handler failed: {}", e.what());
    }
  }
}

}  // namespace eng
