// The built program itself: its flags and exit codes (skipped when the program was not built).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/TempDir.h"

namespace {

const std::string kProgram = std::string(PLUMBO_BINARY_DIR) + "/plumbo";

/// Runs the program with `args` (no stdin); returns its exit code and fills `out` with stdout and stderr.
int RunProgram(const std::string& args, std::string& out) {
  // The quotes protect spaces in the program's path, but args goes to the shell as it stands, so
  // callers quote their own paths. popen captures stdout alone, hence the redirection of stderr.
  std::string cmd = "'" + kProgram + "' " + args + " </dev/null 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  out.clear();
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = pclose(p);
  // A program ended by a signal gives -1, which no real exit code equals, so a crash cannot pass
  // where a specific code is expected.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct ProgramTest : ::testing::Test {
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running.
    if (!std::filesystem::exists(kProgram)) GTEST_SKIP() << kProgram << " is not built";
  }
};

}  // namespace

TEST_F(ProgramTest, HelpListsEveryFlag) {
  std::string out;
  ASSERT_EQ(RunProgram("--help", out), 0);
  for (const char* flag : {"--headless", "--seed", "--data-dir", "--frames", "--content", "--window", "--fullscreen",
                           "--screenshot", "--at", "--quiet", "--help"})
    EXPECT_NE(out.find(flag), std::string::npos) << flag;
}

TEST_F(ProgramTest, HeadlessRunExitsCleanlyAndKeepsItsData) {
  plumbo_test::TempDir dir;
  std::string out;
  // The temporary folder exists but its subfolder "d" does not, so the program has to create it
  // before it can leave the store and log there.
  ASSERT_EQ(RunProgram("--headless --frames 30 --quiet --data-dir '" + dir.path() + "/d'", out), 0) << out;
  EXPECT_TRUE(std::filesystem::exists(dir / "d/prefs.db"));
  EXPECT_TRUE(std::filesystem::exists(dir / "d/plumbo.log"));
}

TEST_F(ProgramTest, BadUseFailsWithAReason) {
  plumbo_test::TempDir dir;
  std::string out;
  EXPECT_NE(RunProgram("--window 12", out), 0);
  EXPECT_NE(out.find("--window"), std::string::npos) << out;
  dir.Write("file", "x");
  // The parent of "sub" is a regular file, so the data folder cannot be created, whatever the
  // user's permissions.
  EXPECT_EQ(RunProgram("--headless --frames 1 --data-dir '" + dir.path() + "/file/sub'", out), 1) << out;
  EXPECT_NE(out.find("data folder"), std::string::npos) << out;
}

// A run whose asked-for output failed exits 3 with the reason; the command line refuses bad values and conflicting
// flags with CLI11's own codes.
TEST_F(ProgramTest, FailedOutputsAndRefusedFlagsHaveTheirExitCodes) {
  plumbo_test::TempDir dir;
  const std::string data = " --data-dir '" + dir.path() + "/d' --quiet";
  struct Run {
    std::string args;
    int code;
    const char* says;
  };
  // /dev/full opens normally and fails on writing, while the trace under "none" fails on opening
  // because that folder does not exist; both must end in 3. In CLI11, 105 is a failed validation
  // and 108 an excluded combination. "nan" and 1e30 do parse as numbers, so a range check has to
  // refuse them.
  const Run runs[] = {
      {"--headless --frames 60 --trace /dev/full", 3, "cannot write the trace"},
      {"--headless --frames 5 --trace '" + dir.path() + "/none/t.jsonl'", 3, "cannot write the trace"},
      {"--headless --frames 5 --screenshot '" + dir.path() + "/s.png'", 3, "needs rendering"},
      {"--headless --at nan", 105, "--at"},
      {"--headless --at 1e30", 105, "--at"},
      {"--headless --seed -1", 105, "--seed"},
      {"--headless --tutorial --level 3", 108, "excludes"},
      {"--headless --tutorial --arena", 108, "excludes"},
      {"--headless --level 0", 105, "--level"},
  };
  for (const Run& r : runs) {
    std::string out;
    // The shared data folder and --quiet are appended to each run, so a row lists just the flags
    // it tests.
    EXPECT_EQ(RunProgram(r.args + data, out), r.code) << r.args << "\n" << out;
    EXPECT_NE(out.find(r.says), std::string::npos) << r.args << "\n" << out;
  }
}

TEST_F(ProgramTest, AContentFaultExitsTwoNamingFileAndEntry) {
  plumbo_test::TempDir dir;
  // Works on a copy, so the edit below leaves the source tree's content alone.
  std::filesystem::copy(std::string(PLUMBO_SOURCE_DIR) + "/content", dir / "c",
                        std::filesystem::copy_options::recursive);
  std::ifstream in(dir / "c/settings.json");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // Whatever the authored hit power is, it becomes a number no float holds.
  const size_t key = text.find("\"HitPower\": ");
  // Without the key, the replacement below would have no valid position to start from.
  ASSERT_NE(key, std::string::npos);
  // Replaces up to the comma and keeps it, so "HitPower": 12.5, would become "HitPower": 1e400,
  // and the file stays well-formed JSON. Even a double ends near 1.8e308, so the number overflows
  // while being parsed.
  text.replace(key, text.find(',', key) - key, "\"HitPower\": 1e400");
  dir.Write("c/settings.json", text);
  std::string out;
  EXPECT_EQ(
      RunProgram("--headless --frames 5 --quiet --content '" + (dir / "c") + "' --data-dir '" + (dir / "d") + "'", out),
      2);
  // The exit code gives just the kind of failure; the message must lead to the file, the section
  // and the entry.
  EXPECT_NE(out.find("settings.json: \"debugFloatSettings\".\"HitPower\": number overflow"), std::string::npos) << out;
}
