// The preference store against files it did not write, full disks, locks and a second copy of the program.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "tests/support/TempDir.h"

using eng::PlayerPrefs;
namespace fs = std::filesystem;

namespace {

bool Exec(const std::string& db, const std::string& sql) {
  sqlite3* h = nullptr;
  bool ok =
      sqlite3_open(db.c_str(), &h) == SQLITE_OK && sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(h);
  return ok;
}

/// The int stored under `key`, read straight from the file (-1 when absent).
long long StoredInt(const std::string& db, const std::string& key) {
  sqlite3* h = nullptr;
  long long v = -1;
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, "SELECT value FROM prefs WHERE key = ?1", -1, &st, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(st) == SQLITE_ROW) v = sqlite3_column_int64(st, 0);
      sqlite3_finalize(st);
    }
  }
  sqlite3_close(h);
  return v;
}

struct Warnings {
  std::vector<std::string> lines;
  int id;
  Warnings() {
    id = eng::log::AddListener(eng::log::Level::Warning,
                               [this](eng::log::Level, const std::string& m) { lines.push_back(m); });
  }
  ~Warnings() { eng::log::RemoveListener(id); }
  int Count(const std::string& part) const {
    int n = 0;
    for (auto& l : lines) n += l.find(part) != std::string::npos;
    return n;
  }
};

struct PlayerPrefsFaultTest : ::testing::Test {
  plumbo_test::TempDir dir;
  std::string db = dir / "prefs.db";
  void TearDown() override { PlayerPrefs::Close(); }
  bool AnyMovedAside() const {
    for (auto& e : fs::directory_iterator(dir.path()))
      if (e.path().filename().string().find(".corrupt-") != std::string::npos) return true;
    return false;
  }
};

}  // namespace

// A row without a key (possible in a table whose key column allows NULL) used to crash every start.
TEST_F(PlayerPrefsFaultTest, ARowWithoutAKeyIsSkipped) {
  ASSERT_TRUE(Exec(db,
                   "CREATE TABLE prefs (key TEXT PRIMARY KEY, type TEXT NOT NULL, value);"
                   "INSERT INTO prefs VALUES(NULL, 'int', 3); INSERT INTO prefs VALUES('wins', 'int', 14);"));
  Warnings w;
  ASSERT_TRUE(PlayerPrefs::Open(db));
  EXPECT_EQ(PlayerPrefs::mode(), PlayerPrefs::Mode::Disk);
  EXPECT_EQ(PlayerPrefs::GetInt("wins"), 14);
  EXPECT_FALSE(PlayerPrefs::HasKey(""));
  EXPECT_EQ(w.Count("without a key"), 1);
  EXPECT_FALSE(AnyMovedAside());
  PlayerPrefs::SetInt("wins", 15);  // the store still takes writes
  PlayerPrefs::Close();
  EXPECT_EQ(StoredInt(db, "wins"), 15);
}

// Each stored value is read within its tag's type; one the game could not have written reads as the default,
// with one warning, instead of a wrong number.
TEST_F(PlayerPrefsFaultTest, ValuesTheGameCouldNotHaveWrittenReadAsTheDefault) {
  struct Row {
    const char* key;
    const char* type;
    const char* value;
    bool readable;
  };
  const Row rows[] = {
      {"intOk", "int", "42", true},
      {"intMax", "int", "2147483647", true},
      {"intMin", "int", "-2147483648", true},
      {"intAbove32", "int", "4294967301", false},
      {"intBelow32", "int", "-2147483649", false},
      {"intText", "int", "'abc'", false},
      {"intReal", "int", "2.5", false},
      {"intNull", "int", "NULL", false},
      {"floatOk", "float", "2.5", true},
      {"floatFromInt", "float", "3", true},
      {"floatHuge", "float", "1e300", false},
      {"floatText", "float", "'x'", false},
      {"strOk", "string", "'hi'", true},
      {"strInt", "string", "12", false},
      {"strBlob", "string", "x'00ff'", false},
  };
  ASSERT_TRUE(Exec(db, "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value)"));
  for (const Row& r : rows)
    ASSERT_TRUE(Exec(db, fmt::format("INSERT INTO prefs VALUES('{}', '{}', {})", r.key, r.type, r.value)));
  Warnings w;
  ASSERT_TRUE(PlayerPrefs::Open(db));
  int unreadable = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.key);
    EXPECT_EQ(PlayerPrefs::HasKey(r.key), r.readable);
    if (!r.readable) {
      ++unreadable;
      EXPECT_EQ(w.Count(std::string("'") + r.key + "'"), 1);
    }
  }
  EXPECT_EQ(PlayerPrefs::GetInt("intOk", -7), 42);
  EXPECT_EQ(PlayerPrefs::GetInt("intMax", -7), INT_MAX);
  EXPECT_EQ(PlayerPrefs::GetInt("intMin", -7), INT_MIN);
  EXPECT_EQ(PlayerPrefs::GetInt("intAbove32", -7), -7);  // not its low bits (5)
  EXPECT_EQ(PlayerPrefs::GetInt("intText", -7), -7);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("floatOk", -1), 2.5f);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("floatFromInt", -1), 3.0f);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("floatHuge", -1), -1.0f);
  EXPECT_EQ(PlayerPrefs::GetString("strOk", "d"), "hi");
  EXPECT_EQ(PlayerPrefs::GetString("strInt", "d"), "d");
  EXPECT_EQ(unreadable, 9);
  EXPECT_FALSE(AnyMovedAside());
}

TEST_F(PlayerPrefsFaultTest, AddIntSaturatesInsteadOfOverflowing) {
  ASSERT_TRUE(PlayerPrefs::Open(db));
  PlayerPrefs::SetInt("wins", INT_MAX - 1);
  EXPECT_EQ(PlayerPrefs::AddInt("wins", 1), INT_MAX);
  EXPECT_EQ(PlayerPrefs::AddInt("wins", 1), INT_MAX);
  EXPECT_EQ(PlayerPrefs::AddInt("wins", 5), INT_MAX);
  PlayerPrefs::SetInt("debt", INT_MIN + 1);
  EXPECT_EQ(PlayerPrefs::AddInt("debt", -3), INT_MIN);
  EXPECT_EQ(PlayerPrefs::AddInt("fresh", 3), 3);
}

// Another process holding the write lock: no set waits for it (the old busy time-out froze 2 s per write),
// every set is kept, and all of them reach the file once the lock is gone.
TEST_F(PlayerPrefsFaultTest, ALockedStoreNeverHoldsUpAWrite) {
  ASSERT_TRUE(PlayerPrefs::Open(db));
  PlayerPrefs::SetInt("before", 1);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  double slowest = 0;
  for (int i = 0; i < 30; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    PlayerPrefs::SetInt(fmt::format("k{}", i), i);
    PlayerPrefs::Tick();
    slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  // A frame at 60 per second has 16 ms; the bound leaves room for a loaded machine, not for a busy wait.
  EXPECT_LT(slowest, 0.1);
  EXPECT_EQ(PlayerPrefs::mode(), PlayerPrefs::Mode::Retrying);
  EXPECT_EQ(PlayerPrefs::pendingWrites(), 30u);
  EXPECT_EQ(PlayerPrefs::GetInt("k29"), 29);  // readers see the kept values

  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  PlayerPrefs::Save();
  EXPECT_EQ(PlayerPrefs::mode(), PlayerPrefs::Mode::Disk);
  EXPECT_EQ(PlayerPrefs::pendingWrites(), 0u);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(StoredInt(db, fmt::format("k{}", i)), i);
  EXPECT_EQ(StoredInt(db, "before"), 1);
}

// Two copies of the program on one store: the second reads it, writes nothing and says so; the first loses
// nothing it sets.
TEST_F(PlayerPrefsFaultTest, ASecondCopyReadsTheStoreButWritesNothing) {
  ASSERT_TRUE(PlayerPrefs::Open(db));
  PlayerPrefs::SetInt("wins", 14);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    // The inherited store belongs to the parent: the child forgets it without closing the parent's lock.
    std::vector<std::string> warnings;
    eng::log::AddListener(eng::log::Level::Warning,
                          [&](eng::log::Level, const std::string& m) { warnings.push_back(m); });
    int code = 0;
    if (!PlayerPrefs::Open(db)) code |= 1;
    if (PlayerPrefs::mode() != PlayerPrefs::Mode::ReadOnly) code |= 2;
    if (PlayerPrefs::GetInt("wins") != 14) code |= 4;
    PlayerPrefs::SetInt("wins", 3);  // would overwrite the first copy's progress
    PlayerPrefs::Save();
    bool said = false;
    for (auto& w : warnings) said |= w.find("in use by another copy") != std::string::npos;
    if (!said) code |= 8;
    if (write(fds[1], &code, sizeof code) != sizeof code) _exit(99);
    _exit(0);
  }
  close(fds[1]);
  int code = -1;
  ASSERT_EQ(read(fds[0], &code, sizeof code), static_cast<ssize_t>(sizeof code));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(code, 0) << "1: not read, 2: not read-only, 4: wrong value, 8: did not say so";
  PlayerPrefs::SetInt("wins", 15);
  PlayerPrefs::Close();
  EXPECT_EQ(StoredInt(db, "wins"), 15);
  // With the first copy gone, a new one writes again.
  ASSERT_TRUE(PlayerPrefs::Open(db));
  EXPECT_EQ(PlayerPrefs::mode(), PlayerPrefs::Mode::Disk);
}

// A full disk used to make the store look broken: it was renamed aside and the progress seemed gone. Now the
// file is kept, its values are read, and sets are written once there is room again. Needs root (a 1 MB tmpfs).
TEST_F(PlayerPrefsFaultTest, AFullDiskKeepsTheStoreAndWritesLater) {
  const fs::path mnt = dir / "mnt";
  fs::create_directories(mnt);
  if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "cannot mount a small filesystem (" << std::strerror(errno) << "); needs root";
  struct Unmount {
    fs::path p;
    ~Unmount() { umount2(p.c_str(), MNT_DETACH); }
  } unmount{mnt};
  const std::string store = (mnt / "prefs.db").string();
  ASSERT_TRUE(PlayerPrefs::Open(store));
  PlayerPrefs::SetInt("TotalMatchesPlayed", 14);
  PlayerPrefs::Close();
  auto fill = [&] {
    std::ofstream f(mnt / "fill", std::ios::binary);
    std::string block(4096, 'f');
    while (f.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  };
  fill();

  // Opening on a full disk.
  EXPECT_TRUE(PlayerPrefs::Open(store));
  EXPECT_EQ(PlayerPrefs::mode(), PlayerPrefs::Mode::Retrying);
  EXPECT_EQ(PlayerPrefs::GetInt("TotalMatchesPlayed"), 14);
  PlayerPrefs::SetInt("TotalMatchesPlayed", 15);
  PlayerPrefs::Save();
  EXPECT_EQ(PlayerPrefs::pendingWrites(), 1u);
  for (auto& e : fs::directory_iterator(mnt))
    EXPECT_EQ(e.path().filename().string().find("corrupt"), std::string::npos);

  // Room again: the kept set is written, and a restart sees it.
  fs::remove(mnt / "fill");
  PlayerPrefs::Save();
  EXPECT_EQ(PlayerPrefs::mode(), PlayerPrefs::Mode::Disk);
  PlayerPrefs::Close();
  ASSERT_TRUE(PlayerPrefs::Open(store));
  EXPECT_EQ(PlayerPrefs::GetInt("TotalMatchesPlayed"), 15);

  // The disk fills while the store is open: sets are kept and written later.
  fill();
  for (int i = 0; i < 200; ++i) PlayerPrefs::SetString(fmt::format("big{}", i), std::string(2000, 'x'));
  EXPECT_EQ(PlayerPrefs::mode(), PlayerPrefs::Mode::Retrying);
  EXPECT_GT(PlayerPrefs::pendingWrites(), 0u);
  fs::remove(mnt / "fill");
  PlayerPrefs::Save();
  EXPECT_EQ(PlayerPrefs::pendingWrites(), 0u);
  PlayerPrefs::Close();
  ASSERT_TRUE(PlayerPrefs::Open(store));
  EXPECT_EQ(PlayerPrefs::GetString("big199"), std::string(2000, 'x'));
  EXPECT_EQ(PlayerPrefs::GetInt("TotalMatchesPlayed"), 15);
  PlayerPrefs::Close();
}
