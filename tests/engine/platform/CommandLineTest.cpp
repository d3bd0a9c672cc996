/*
 * Checks how command-line text becomes application options. The helper builds a new CLI11 parser
 * for each call, attaches the built-in flags and those registered by other code, and turns a parse
 * error into text. An empty result therefore means success, and tests compare against it before
 * they look at the options.
 */
#include <gtest/gtest.h>

#include "engine/platform/CommandLine.h"

using namespace eng;

namespace {

/// Parses `args` (without the program name) into fresh options; returns the CLI11 error text, if any.
std::string Parse(std::vector<std::string> args, AppOptions& opts) {
  // A new parser for each call avoids adding the same flag twice to one parser. Only the
  // registered flags carry over between calls.
  CLI::App cli{"test"};
  AddAppFlags(cli, opts);
  AddRegisteredFlags(cli);
  std::reverse(args.begin(), args.end());  // CLI11 takes the arguments last-first
  try {
    cli.parse(args);
  } catch (const CLI::ParseError& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(CommandLine, FillsTheOptions) {
  AppOptions o;
  // The content folder is given as the root folder because the flag accepts only a folder that
  // exists, and that one always does on the tested platform.
  ASSERT_EQ(Parse({"--headless", "--seed", "42", "--data-dir", "/tmp/x", "--frames", "600", "--window", "360x640",
                   "--fullscreen", "--screenshot", "shot.png", "--at", "2.5", "--quiet", "--content", "/"},
                  o),
            "");
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.seed, 42u);
  EXPECT_EQ(o.dataDir, "/tmp/x");
  EXPECT_EQ(o.frames, 600);
  EXPECT_EQ(o.windowWidth, 360);
  EXPECT_EQ(o.windowHeight, 640);
  EXPECT_TRUE(o.fullscreen);
  EXPECT_EQ(o.screenshotPath, "shot.png");
  EXPECT_FLOAT_EQ(o.screenshotAt, 2.5f);
  EXPECT_TRUE(o.quiet);
  EXPECT_EQ(o.contentDir, "/");
}

TEST(CommandLine, DefaultsWithoutFlags) {
  AppOptions o;
  ASSERT_EQ(Parse({}, o), "");
  EXPECT_FALSE(o.headless);
  EXPECT_EQ(o.frames, -1);
  EXPECT_EQ(o.windowWidth, 720);
  EXPECT_EQ(o.windowHeight, 1280);
  EXPECT_TRUE(o.dataDir.empty());
}

TEST(CommandLine, RejectsMalformedValues) {
  // A window size needs exactly two positive numbers around one x, so a missing part, a zero width
  // and a third number are each refused. The remaining rows cover a negative count, text in place
  // of a number, an absent folder and an unknown flag.
  for (auto args : std::vector<std::vector<std::string>>{{"--window", "720"},
                                                         {"--window", "720x"},
                                                         {"--window", "0x100"},
                                                         {"--window", "720x1280x3"},
                                                         {"--frames", "-3"},
                                                         {"--seed", "abc"},
                                                         {"--content", "/no/such/folder"},
                                                         {"--no-such-flag"}}) {
    AppOptions o;
    EXPECT_NE(Parse(args, o), "") << args[0] << " " << (args.size() > 1 ? args[1] : "");
  }
}

TEST(CommandLine, RegisteredFlagsJoinTheCommandLine) {
  // Static because the registered function is kept and run later by the helper, and it is never
  // unregistered here. A plain local would be gone if a later parse used the flag.
  static int matches = 0;
  RegisterFlags([](CLI::App& cli) { cli.add_option("--matches", matches, "Matches to play"); });
  AppOptions o;
  ASSERT_EQ(Parse({"--matches", "3", "--headless"}, o), "");
  EXPECT_EQ(matches, 3);
  EXPECT_TRUE(o.headless);
}
