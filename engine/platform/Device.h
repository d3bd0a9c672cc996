#pragma once
/// Facts about the device and the application, and opening a web address in the user's browser.
#include <optional>
#include <string>

namespace eng {

/// A rectangle in screen pixels, origin at the bottom left (like the screen's own coordinates).
struct ScreenRect {
  float x = 0, y = 0, width = 0, height = 0;
};

/// Who the program is. The program sets it at start, before Application::Init; the engine only passes it on.
struct AppIdentity {
  std::string name = "Application";  // the window title and the start line of the log
  /// One lower-case word: the data folder ($XDG_DATA_HOME/<shortName>), the log file "<shortName>.log" and the
  /// user agent of web requests.
  std::string shortName = "application";
  std::string version = "0.0.0";
  std::string identifier = "org.example.application";  // reverse-domain id, as phone stores use
};

/// Device and application facts. The backend sets the screen size; the program sets its identity; everything
/// else is read from the system.
class Device {
 public:
  static const AppIdentity& app();
  static void SetApp(AppIdentity identity);

  /// "Linux" on the desktop build.
  static std::string platform();
  /// The machine's product name when the system reports one, else "PC".
  static std::string model();
  /// Installed memory in MB (from /proc/meminfo), 0 when unknown.
  static int systemMemoryMB();

  static int screenWidth();
  static int screenHeight();
  /// Sets the screen size; the safe area follows it unless one was set explicitly.
  static void SetScreenSize(int width, int height);
  /// The part of the screen not covered by notches or rounded corners (the whole screen on the desktop).
  static ScreenRect safeArea();
  static void SetSafeArea(const ScreenRect& r);

  /// How long the screen may stay idle before it dims, in seconds; kSleepNever keeps it awake while the program
  /// runs (the window backend holds the screen saver off). kSleepSystem leaves it to the system (the default).
  static constexpr int kSleepNever = -1;
  static constexpr int kSleepSystem = -2;
  static int sleepTimeout();
  static void SetSleepTimeout(int seconds);

  /// What a phone's platform backend reports, stood in for on the desktop (tests, tools): each field that is set
  /// replaces the system's answer until ClearSimulated.
  struct Simulated {
    std::optional<std::string> platform;
    std::optional<std::string> model;
    std::optional<int> systemMemoryMB;
  };
  static void Simulate(Simulated facts);
  static void ClearSimulated();
};

/// Opens an http or https address in the user's browser (xdg-open, started without a shell).
/// Returns false, with a logged reason, for any other address or when the launcher cannot start.
bool OpenURL(const std::string& url);
/// The launcher program OpenURL runs with the address as its only argument (default "xdg-open").
void SetOpenURLProgram(const std::string& program);

}  // namespace eng
