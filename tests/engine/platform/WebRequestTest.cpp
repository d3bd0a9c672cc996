/*
 * Checks the engine's HTTP requests against a small loopback server that sends a canned reply or
 * holds the connection open in silence. The server accepts and answers on its own thread while the
 * test thread pumps engine frames, during which responses are handed over. Capture stores the
 * response, the delivering thread and the frame number in a Result, and RunUntilDone pumps until
 * that response is there. The later tests cover time-outs, refused and unsupported addresses, and
 * cancelling by destroying the engine or by setting a flag.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "engine/platform/WebRequest.h"

using namespace eng;

namespace {

/// A one-connection-at-a-time HTTP server on 127.0.0.1 that answers with a fixed reply (or stalls).
class TinyServer {
 public:
  explicit TinyServer(std::string reply, bool stall = false) : reply_(std::move(reply)), stall_(stall) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // sin_port was left at 0, so the system picks a free port; getsockname reads the chosen one
    // back for url().
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    listen(fd_, 4);
    thread_ = std::thread([this] { Serve(); });
  }
  ~TinyServer() {
    // Set before the join, because a stalled connection loops until it sees this flag. The
    // shutdown then wakes a thread blocked in accept, which returns an error and ends Serve.
    stop_ = true;
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  std::string url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  void Serve() {
    while (!stop_) {
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      char buf[4096];
      std::string req;
      // Reads up to the blank line that ends the headers, which may arrive in several pieces. A
      // closed or failed connection also ends the loop.
      while (req.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = read(c, buf, sizeof buf);
        if (n <= 0) break;
        req.append(buf, static_cast<size_t>(n));
      }
      if (stall_) {
        while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      } else {
        ssize_t w = write(c, reply_.data(), reply_.size());
        (void)w;
      }
      close(c);
    }
  }
  std::string reply_;
  bool stall_;
  int fd_ = -1;
  int port_ = 0;
  // Written by the destructor on the test thread and read by Serve on the server thread, hence
  // atomic.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

/// Runs frames until the request completes (bounded by wall-clock time), recording where it completed.
struct Result {
  std::optional<WebResponse> response;
  std::thread::id thread;
  // Stays -1 until a response arrives, so it can't be mistaken for a real frame number.
  int64_t frame = -1;
};

void RunUntilDone(Engine& e, Result& r) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!r.response && std::chrono::steady_clock::now() < end) {
    e.Frame(1.0f / 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The handler keeps a reference to r, so the Result must still exist whenever the handler may run.
WebRequest::Done Capture(Result& r) {
  return [&r](const WebResponse& resp) {
    r.response = resp;
    r.thread = std::this_thread::get_id();
    r.frame = Time::frameCount();
  };
}

}  // namespace

TEST(WebRequest, DeliversTheResponseOnTheMainThreadDuringAFrame) {
  TinyServer server("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
  Engine e;
  Result r;
  WebRequest::Of(e).Get(server.url("/generate_204"), 5.0f, Capture(r));
  EXPECT_EQ(&WebRequest::Of(e), e.GetSystem<WebRequest>());  // one system per engine
  EXPECT_FALSE(r.response);                                  // never synchronously
  RunUntilDone(e, r);
  ASSERT_TRUE(r.response);
  EXPECT_TRUE(r.response->ok);
  EXPECT_EQ(r.response->status, 200);
  EXPECT_EQ(r.response->body, "hello");
  EXPECT_TRUE(r.response->error.empty());
  EXPECT_EQ(r.thread, std::this_thread::get_id());
  EXPECT_GE(r.frame, 1);
  EXPECT_EQ(WebRequest::Of(e).pending(), 0u);
}

TEST(WebRequest, ErrorStatusIsNotOk) {
  TinyServer server("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  Engine e;
  Result r;
  WebRequest::Send(server.url(), 5.0f, Capture(r));
  RunUntilDone(e, r);
  ASSERT_TRUE(r.response);
  EXPECT_FALSE(r.response->ok);
  EXPECT_EQ(r.response->status, 503);
}

TEST(WebRequest, TimesOutWhenTheServerStalls) {
  TinyServer server("", /*stall=*/true);
  Engine e;
  Result r;
  auto start = std::chrono::steady_clock::now();
  // The limit is 0.3 s and the final check allows 5 s, which leaves room for a slow machine yet
  // still proves the stall was cut short.
  WebRequest::Of(e).Get(server.url(), 0.3f, Capture(r));
  RunUntilDone(e, r);
  ASSERT_TRUE(r.response);
  EXPECT_FALSE(r.response->ok);
  EXPECT_EQ(r.response->status, 0);
  EXPECT_FALSE(r.response->error.empty());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(WebRequest, RefusedAndUnsupportedAddressesFail) {
  int port;
  {
    TinyServer gone("x");
    port = std::stoi(gone.url().substr(17));
  }  // closed: nothing listens there now
  Engine e;
  Result refused, ftp;
  WebRequest::Of(e).Get("http://127.0.0.1:" + std::to_string(port) + "/", 2.0f, Capture(refused));
  WebRequest::Of(e).Get("ftp://127.0.0.1/", 2.0f, Capture(ftp));
  RunUntilDone(e, refused);
  RunUntilDone(e, ftp);
  ASSERT_TRUE(refused.response);
  EXPECT_FALSE(refused.response->ok);
  EXPECT_FALSE(refused.response->error.empty());
  ASSERT_TRUE(ftp.response);
  EXPECT_FALSE(ftp.response->ok);
  EXPECT_NE(ftp.response->error.find("http"), std::string::npos);
}

TEST(WebRequest, GoingAwayDuringARequestCancelsItWithoutWaiting) {
  TinyServer server("", /*stall=*/true);
  // The count is compared with this starting value, so workers already running don't upset the
  // checks.
  const int before = WebRequest::RunningWorkers();
  bool called = false;
  auto e = std::make_unique<Engine>();
  WebRequest::Of(*e).Get(server.url(), 10.0f, [&called](const WebResponse&) { called = true; });
  for (int i = 0; i < 10; ++i) {
    e->Frame(1.0f / 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Without this check the test could pass on a request that had already ended before the engine
  // was destroyed.
  ASSERT_EQ(WebRequest::RunningWorkers(), before + 1) << "the request is still waiting on the server";
  const auto start = std::chrono::steady_clock::now();
  e.reset();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 0.3) << "the engine went away without waiting for the request";
  EXPECT_FALSE(called) << "no handler after the system is gone";
  // The cancelled worker ends long before its 10 s time-out.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (WebRequest::RunningWorkers() > before && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(WebRequest::RunningWorkers(), before);
}

TEST(WebRequest, CancelledFetchStopsEarly) {
  TinyServer server("", /*stall=*/true);
  std::atomic<bool> cancel{false};
  std::thread stopper([&cancel] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    cancel = true;
  });
  const auto start = std::chrono::steady_clock::now();
  WebResponse r = WebRequest::Fetch(server.url(), 10.0f, &cancel);
  // Joined before the checks, since destroying a thread that is still joinable terminates the
  // program.
  stopper.join();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "cancelled");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}
