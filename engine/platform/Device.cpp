/*
 * Keeps facts about the device and the program in one process-wide state object, and starts an
 * external launcher for web addresses. Setters write that state and getters read it back, while
 * the model and memory getters try the simulated facts first and otherwise read system files again
 * on every call. OpenURL checks the address, forks twice and learns through a pipe whether the
 * launcher really started. No call takes a lock, so callers on several threads must order them.
 */
#include "engine/platform/Device.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace eng {
namespace {

struct DeviceState {
  AppIdentity app;
  int width = 720, height = 1280;
  std::optional<ScreenRect> safe;
  std::string openUrlProgram = "xdg-open";
  int sleepTimeout = Device::kSleepSystem;
  Device::Simulated simulated;
};

// Built on first use, so a setter may run even during another file's static initialisation.
DeviceState& D() {
  static DeviceState d;
  return d;
}

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}

// Searching backwards from position 0 can match only at the start, so the rest of the string is
// not scanned.
bool StartsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

}  // namespace

const AppIdentity& Device::app() { return D().app; }

void Device::SetApp(AppIdentity identity) { D().app = std::move(identity); }

std::string Device::platform() { return D().simulated.platform.value_or("Linux"); }

int Device::sleepTimeout() { return D().sleepTimeout; }
void Device::SetSleepTimeout(int seconds) { D().sleepTimeout = seconds; }
void Device::Simulate(Simulated facts) { D().simulated = std::move(facts); }
void Device::ClearSimulated() { D().simulated = {}; }

std::string Device::model() {
  if (D().simulated.model) return *D().simulated.model;
  std::ifstream in("/sys/devices/virtual/dmi/id/product_name");
  std::string name;
  // An unreadable or blank file leaves the name empty, which ends as "PC".
  if (in && std::getline(in, name)) name = Trim(name);
  return name.empty() ? "PC" : name;
}

int Device::systemMemoryMB() {
  if (D().simulated.systemMemoryMB) return *D().simulated.systemMemoryMB;
  std::ifstream in("/proc/meminfo");
  std::string line;
  while (std::getline(in, line)) {
    if (!StartsWith(line, "MemTotal:")) continue;
    // Skips the 9 characters of "MemTotal:"; the number is in kB, so 16384000 becomes 16000 MB.
    std::istringstream ss(line.substr(9));
    long long kb = 0;
    ss >> kb;
    return static_cast<int>(kb / 1024);
  }
  return 0;
}

int Device::screenWidth() { return D().width; }
int Device::screenHeight() { return D().height; }

void Device::SetScreenSize(int width, int height) {
  // Sizes below 1 become 1, so code dividing by the screen size never meets zero.
  D().width = width > 0 ? width : 1;
  D().height = height > 0 ? height : 1;
}

ScreenRect Device::safeArea() {
  auto& d = D();
  return d.safe ? *d.safe : ScreenRect{0, 0, static_cast<float>(d.width), static_cast<float>(d.height)};
}

void Device::SetSafeArea(const ScreenRect& r) { D().safe = r; }

void SetOpenURLProgram(const std::string& program) { D().openUrlProgram = program; }

bool OpenURL(const std::string& url) {
  bool scheme = StartsWith(url, "https://") || StartsWith(url, "http://");
  bool clean = url.size() < 4096;
  // The unsigned type matters: as signed chars, UTF-8 bytes would be negative and count as control
  // characters.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) clean = false;
  if (!scheme || !clean || url.find("://") + 3 >= url.size()) {
    log::Warn("OpenURL: refused '{}' (only http and https addresses are opened)", url);
    return false;
  }
  std::string program = D().openUrlProgram;
  // argv is prepared before fork: the child only calls async-signal-safe functions.
  std::vector<char*> argv{program.data(), const_cast<char*>(url.c_str()), nullptr};
  int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
  // A close-on-exec pipe tells whether exec worked: it closes unread on success, carries errno on failure.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    log::Error("OpenURL: pipe failed: {}", std::strerror(errno));
    if (devnull >= 0) close(devnull);
    return false;
  }
  pid_t pid = fork();
  if (pid < 0) {
    log::Error("OpenURL: fork failed: {}", std::strerror(errno));
    if (devnull >= 0) close(devnull);
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (pid == 0) {
    // The intermediate child starts the launcher and leaves at once, so the launcher is reparented
    // and never becomes a zombie of ours.
    pid_t grandchild = fork();
    // _exit skips the exit handlers and stream buffers copied from the parent, which must not run
    // or flush twice.
    if (grandchild != 0) _exit(grandchild < 0 ? 1 : 0);
    setsid();
    if (devnull >= 0) {
      // The copies made by dup2 lack the close-on-exec flag, so they stay open in the launcher.
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    execvp(argv[0], argv.data());
    int err = errno;
    ssize_t ignored = write(report[1], &err, sizeof err);
    (void)ignored;
    _exit(127);
  }
  if (devnull >= 0) close(devnull);
  // Must come before the read below: while this write end is open, a successful exec would never
  // show as end of file.
  close(report[1]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  int execErr = 0;
  ssize_t got;
  // Zero bytes mean exec succeeded; a positive count means execErr holds the launcher's errno.
  while ((got = read(report[0], &execErr, sizeof execErr)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || got > 0) {
    log::Error("OpenURL: could not start {}: {}", program, got > 0 ? std::strerror(execErr) : "fork failed");
    return false;
  }
  log::Info("OpenURL: {}", url);
  return true;
}

}  // namespace eng
