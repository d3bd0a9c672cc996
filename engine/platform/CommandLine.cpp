/*
 * Declares the command-line flags and ties them to an AppOptions. Nothing is written until CLI11
 * parses, and the flags keep references to the options, so these must outlive the parse. Checks
 * run on the raw text and return an empty string to accept it or a message to refuse it. Flags
 * from other modules are stored as functions and applied to each CLI::App on request.
 */
#include "engine/platform/CommandLine.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/platform/Device.h"

namespace eng {
namespace {

// A function-local static exists by its first use, so even static initialisers elsewhere can
// register flags.
std::vector<std::function<void(CLI::App&)>>& Adders() {
  static std::vector<std::function<void(CLI::App&)>> a;
  return a;
}

/// "720x1280" -> 720, 1280; false when malformed or out of 1..16384.
bool ParseSize(const std::string& s, int& w, int& h) {
  int a = 0, b = 0;
  char x = 0, extra = 0;
  // Exactly three conversions must succeed: "720x1280" gives 3, "720x" gives 2 and "720x1280p"
  // gives 4. The last %c exists only to catch trailing text.
  if (std::sscanf(s.c_str(), "%d%c%d%c", &a, &x, &b, &extra) != 3 || (x != 'x' && x != 'X')) return false;
  if (a < 1 || b < 1 || a > 16384 || b > 16384) return false;
  // Written only after both checks, so a refused size leaves the caller's values alone.
  w = a;
  h = b;
  return true;
}

/// The latest screenshot time: ten minutes of game time, rendered frame by frame.
constexpr double kMaxScreenshotAt = 600.0;

}  // namespace

void AddAppFlags(CLI::App& cli, AppOptions& opts) {
  cli.add_flag("--headless", opts.headless, "Run without a window or sound device, with a fixed frame time");
  cli.add_option("--seed", opts.seed, "Seed of the random generator")
      ->check(CLI::Validator(
          [](std::string& s) {
            // The number is read as unsigned, which would quietly wrap a negative one.
            return s.find('-') == std::string::npos ? std::string() : "the seed must be a whole number >= 0";
          },
          "SEED >= 0"))
      ->capture_default_str();
  cli.add_option("--data-dir", opts.dataDir,
                 "Folder of preferences and logs (default: $XDG_DATA_HOME/" + Device::app().shortName + ")");
  // The default of -1 (no limit) cannot be typed, since the check refuses negatives.
  cli.add_option("--frames", opts.frames, "Stop after this many frames")->check(CLI::NonNegativeNumber);
  cli.add_option("--content", opts.contentDir, "Folder of the game's content files")->check(CLI::ExistingDirectory);
  cli.add_option_function<std::string>(
         "--window",
         [&opts](const std::string& s) {
           if (!ParseSize(s, opts.windowWidth, opts.windowHeight))
             throw CLI::ValidationError("--window", "expected WIDTHxHEIGHT, e.g. 720x1280");
         },
         "Window size in pixels, WIDTHxHEIGHT (default 720x1280)")
      ->type_name("WxH");
  cli.add_flag("--fullscreen", opts.fullscreen, "Open the window full screen");
  cli.add_option("--screenshot", opts.screenshotPath, "Write a PNG of the frame at --at seconds, then quit");
  cli.add_option("--at", opts.screenshotAt, "Game time of the screenshot in seconds (0 to 600)")
      ->check(CLI::Validator(
          [](std::string& s) {
            // The check sees the text before conversion, so it has to parse the number itself.
            double v = 0;
            // nan passes every comparison, so finiteness is checked first.
            if (!CLI::detail::lexical_cast(s, v) || !std::isfinite(v) || v < 0 || v > kMaxScreenshotAt)
              return std::string("expected a number of seconds from 0 to 600");
            return std::string();
          },
          "0..600"))
      ->capture_default_str();
  cli.add_flag("--quiet", opts.quiet, "Console log: warnings and errors only");
  // Here too -1 fails the check, so it reliably means that the flag was not given.
  cli.add_option("--quality", opts.qualityLevel,
                 "Rendering quality level: 0 (fastest) to 5 (best; the default): blob shadows, anti-aliasing, scale")
      ->check(CLI::Range(0, 5));
  cli.add_option("--antialiasing", opts.antiAliasing,
                 "Multisample count of the rendered frames: 0 (none), 2, 4 or 8 (default: the quality level's)")
      ->check(CLI::IsMember({0, 1, 2, 4, 8}));
}

void RegisterFlags(std::function<void(CLI::App&)> adder) { Adders().push_back(std::move(adder)); }

void AddRegisteredFlags(CLI::App& cli) {
  // Runs in registration order. An adder must not call RegisterFlags, because growing the vector
  // would invalidate this loop.
  for (auto& a : Adders()) a(cli);
}

}  // namespace eng
