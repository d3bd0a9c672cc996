/*
 * Checks what the device layer reports about the running Linux machine and how it hands web
 * addresses to an external launcher. The screen size and safe area are static state inside Device,
 * so their test depends on its order of calls: size, area from size, explicit area, size again.
 * The address tests replace the launcher with a script that records its arguments in a temporary
 * folder, then poll for that recording.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "engine/platform/Device.h"
#include "tests/support/TempDir.h"

using namespace eng;

TEST(Device, ReportsPlatformModelAndMemory) {
  EXPECT_EQ(Device::platform(), "Linux");
  EXPECT_FALSE(Device::model().empty());
  long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  double expectMB = static_cast<double>(pages) * static_cast<double>(pageSize) / (1024.0 * 1024.0);
  // The margin is one percent plus 1 MB, so rounding passes: 2097152 pages of 4096 bytes give 8192
  // MB, with 82.92 MB allowed either way.
  EXPECT_NEAR(Device::systemMemoryMB(), expectMB, expectMB * 0.01 + 1);
}

TEST(Device, SafeAreaFollowsTheScreenUntilSet) {
  Device::SetScreenSize(1080, 1920);
  EXPECT_EQ(Device::screenWidth(), 1080);
  EXPECT_EQ(Device::screenHeight(), 1920);
  ScreenRect r = Device::safeArea();
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.width, 1080);
  EXPECT_EQ(r.height, 1920);
  Device::SetScreenSize(0, -5);  // nonsense sizes stay usable
  EXPECT_EQ(Device::screenWidth(), 1);
  // An area set by hand must outlast a later size change, so the height stays 1800 when the screen
  // becomes 1920 high.
  Device::SetSafeArea({0, 40, 1080, 1800});
  Device::SetScreenSize(1080, 1920);
  EXPECT_EQ(Device::safeArea().y, 40);
  EXPECT_EQ(Device::safeArea().height, 1800);
}

namespace {

/// A launcher that records its arguments, so the test sees exactly what OpenURL passed.
struct OpenURLTest : ::testing::Test {
  // The recording's path is built from this folder, so the folder must stay declared first.
  plumbo_test::TempDir dir;
  std::string out = dir / "args.txt";
  void SetUp() override {
    std::string script = dir / "launcher.sh";
    // The script writes a .tmp file and renames it, so a reader that finds args.txt finds it
    // complete. It holds the argument count, a bar and the first argument.
    dir.Write("launcher.sh", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" + out + ".tmp\"\nmv \"" + out +
                                 ".tmp\" \"" + out + "\"\n");
    chmod(script.c_str(), 0755);
    SetOpenURLProgram(script);
  }
  // The launcher setting is global and outlives the fixture, while the script goes with its
  // folder.
  void TearDown() override { SetOpenURLProgram("xdg-open"); }
  // Polls for up to about 5 s (500 tries of 10 ms), since the launcher may still be running when
  // OpenURL returns. The fallback text contains no count, so it cannot match a recording.
  std::string WaitForArgs() {
    for (int i = 0; i < 500; ++i) {
      std::ifstream in(out);
      if (in) return std::string((std::istreambuf_iterator<char>(in)), {});
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "(launcher did not run)";
  }
};

}  // namespace

TEST_F(OpenURLTest, PassesTheAddressAsOneArgumentWithoutAShell) {
  // A shell would split this or run touch, changing the count or leaving a file named pwned.
  // ${IFS} takes the place of a space because addresses with a literal space are refused.
  std::string url = "https://example.com/privacy?a=1&b=$(touch${IFS}pwned);c='x'|`touch${IFS}pwned`";
  ASSERT_TRUE(OpenURL(url));
  EXPECT_EQ(WaitForArgs(), "1|" + url);
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
}

TEST_F(OpenURLTest, RefusesEverythingButHttpAndHttps) {
  for (const char* bad : {"ftp://example.com", "file:///etc/passwd", "javascript:alert(1)", "example.com", "http://",
                          "https://exa mple.com", "https://example.com/\nrm", "-https://x.org", ""})
    EXPECT_FALSE(OpenURL(bad)) << bad;
  // A launcher started by mistake would need a moment to leave its file. The accepted address
  // afterwards shows that the script does record, so the absence means something.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_TRUE(OpenURL("http://example.com"));
  EXPECT_EQ(WaitForArgs(), "1|http://example.com");
}

TEST_F(OpenURLTest, MissingLauncherIsReported) {
  // The address itself is acceptable, so the refusal has to come from the launcher that cannot be
  // started.
  SetOpenURLProgram(dir / "no-such-program");
  EXPECT_FALSE(OpenURL("https://example.com"));
}
