/*
 * Exercises the preference store through its static interface, first for typed values, defaults
 * and deletion, then for damage, locks and sudden death. The store is shared process-wide state,
 * so the fixture opens it on a temporary file before each test and closes it afterwards. Tests
 * close it themselves before they touch the file from outside, and reopen it to tell values in the
 * file from values held in memory. Damaged files are recognised by the renamed copies they leave
 * in the folder. The last test forks writers, kills them and compares the store with what they
 * reported over a pipe.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "tests/support/TempDir.h"

using eng::PlayerPrefs;
namespace fs = std::filesystem;

namespace {

struct PlayerPrefsTest : ::testing::Test {
  plumbo_test::TempDir dir;
  std::string db = dir / "prefs.db";
  // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a store
  // that did not open.
  void SetUp() override { ASSERT_TRUE(PlayerPrefs::Open(db)); }
  void TearDown() override { PlayerPrefs::Close(); }
  // Starts a new session on the same file, so the reads that follow show what was stored and not
  // what the last session remembered.
  void Reopen() {
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open(db));
  }
  // Lists the full paths of files set aside. The match must be at the start of the name, so the
  // store itself and its side files are not counted.
  std::vector<std::string> CorruptFiles() const {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir.path()))
      if (e.path().filename().string().find("prefs.db.corrupt-") == 0) out.push_back(e.path().string());
    return out;
  }
};

}  // namespace

TEST_F(PlayerPrefsTest, TypedValuesAndDefaults) {
  EXPECT_FALSE(PlayerPrefs::HasKey("ChosenPlumbo"));
  EXPECT_EQ(PlayerPrefs::GetInt("ChosenPlumbo"), 0);
  EXPECT_EQ(PlayerPrefs::GetInt("ChosenPlumbo", 7), 7);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("ArenaUnlocked", 1.5f), 1.5f);
  EXPECT_EQ(PlayerPrefs::GetString("LastDayPlayed", "never"), "never");

  PlayerPrefs::SetInt("ChosenPlumbo", -3);
  PlayerPrefs::SetFloat("ArenaUnlocked", 0.1f);
  // The quotes and semicolon would end a pasted SQL literal early; the text has to come back
  // character for character.
  PlayerPrefs::SetString("LastDayPlayed", "2026-12-22 'quoted'; DROP TABLE prefs; --");
  PlayerPrefs::SetString("Empty", "");
  EXPECT_TRUE(PlayerPrefs::HasKey("ChosenPlumbo"));
  EXPECT_EQ(PlayerPrefs::GetInt("ChosenPlumbo", 7), -3);
  EXPECT_EQ(PlayerPrefs::GetFloat("ArenaUnlocked"), 0.1f);  // exact: a float round-trips through a double
  EXPECT_EQ(PlayerPrefs::GetString("LastDayPlayed"), "2026-12-22 'quoted'; DROP TABLE prefs; --");
  EXPECT_TRUE(PlayerPrefs::HasKey("Empty"));
  // An empty string is a stored value, not an absent one, so the default "x" must not appear.
  EXPECT_EQ(PlayerPrefs::GetString("Empty", "x"), "");

  PlayerPrefs::SetInt("ChosenPlumbo", 12);  // overwrite
  EXPECT_EQ(PlayerPrefs::GetInt("ChosenPlumbo"), 12);
}

TEST_F(PlayerPrefsTest, ReadingUnderAnotherTypeGivesTheDefault) {
  PlayerPrefs::SetInt("Vibrations", 1);
  PlayerPrefs::SetFloat("DifficultyFactor", 2.5f);
  PlayerPrefs::SetString("PlayedOB", "True");
  // Types are not converted: the int 1 read as a float gives the default -1, not 1.0.
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("Vibrations", -1.0f), -1.0f);
  EXPECT_EQ(PlayerPrefs::GetString("Vibrations", "d"), "d");
  EXPECT_EQ(PlayerPrefs::GetInt("DifficultyFactor", -1), -1);
  EXPECT_EQ(PlayerPrefs::GetInt("PlayedOB", -1), -1);
  // Writing under a new type replaces the entry.
  PlayerPrefs::SetString("Vibrations", "on");
  EXPECT_EQ(PlayerPrefs::GetInt("Vibrations", -1), -1);
  EXPECT_EQ(PlayerPrefs::GetString("Vibrations"), "on");
  // The type stored in the file has to change with the value, or the old int type would return
  // here.
  Reopen();
  EXPECT_EQ(PlayerPrefs::GetInt("Vibrations", -1), -1);
  EXPECT_EQ(PlayerPrefs::GetString("Vibrations"), "on");
  EXPECT_EQ(PlayerPrefs::GetInt("DifficultyFactor", -1), -1);
}

TEST_F(PlayerPrefsTest, DeleteKeyAndDeleteAll) {
  PlayerPrefs::SetInt("a", 1);
  PlayerPrefs::SetInt("b", 2);
  PlayerPrefs::SetString("c", "3");
  PlayerPrefs::DeleteKey("a");
  PlayerPrefs::DeleteKey("missing");  // no effect, no error
  EXPECT_FALSE(PlayerPrefs::HasKey("a"));
  EXPECT_EQ(PlayerPrefs::GetInt("a", 9), 9);
  EXPECT_EQ(PlayerPrefs::GetInt("b"), 2);
  // A delete that reached memory but not the file would bring "a" back at this point.
  Reopen();
  EXPECT_FALSE(PlayerPrefs::HasKey("a"));
  EXPECT_TRUE(PlayerPrefs::HasKey("b"));
  PlayerPrefs::DeleteAll();
  EXPECT_FALSE(PlayerPrefs::HasKey("b"));
  EXPECT_FALSE(PlayerPrefs::HasKey("c"));
  Reopen();
  EXPECT_FALSE(PlayerPrefs::HasKey("b"));
  EXPECT_FALSE(PlayerPrefs::HasKey("c"));
}

TEST_F(PlayerPrefsTest, ValuesPersistAcrossCloseAndOpen) {
  PlayerPrefs::SetInt("PlayerKillsCount", 2147483647);
  // The smallest int is written as a subtraction because 2147483648 does not fit in an int before
  // the minus sign is applied.
  PlayerPrefs::SetInt("Min", -2147483647 - 1);
  // 80.25 is an exact binary fraction, so the comparison after reopening can be strict.
  PlayerPrefs::SetFloat("Music Volume", -80.25f);
  PlayerPrefs::SetString("AppLaunchDate", "22/12/2026 18:56:41");
  PlayerPrefs::SetString("Unicode", "ünïcødé ✓");
  PlayerPrefs::Save();
  PlayerPrefs::Close();
  EXPECT_FALSE(PlayerPrefs::isOpen());
  ASSERT_TRUE(PlayerPrefs::Open(db));
  EXPECT_EQ(PlayerPrefs::path(), db);
  EXPECT_EQ(PlayerPrefs::GetInt("PlayerKillsCount"), 2147483647);
  EXPECT_EQ(PlayerPrefs::GetInt("Min"), -2147483647 - 1);
  EXPECT_EQ(PlayerPrefs::GetFloat("Music Volume"), -80.25f);
  EXPECT_EQ(PlayerPrefs::GetString("AppLaunchDate"), "22/12/2026 18:56:41");
  EXPECT_EQ(PlayerPrefs::GetString("Unicode"), "ünïcødé ✓");
  EXPECT_TRUE(CorruptFiles().empty());
}

TEST_F(PlayerPrefsTest, WriteListenersSeeEverySet) {
  std::vector<std::string> seen;
  // Listeners receive the value as text along with its type, so 2.0f arrives as "2" and 0.5f as
  // "0.5".
  int id = PlayerPrefs::AddWriteListener([&](const std::string& k, PlayerPrefs::Type t, const std::string& v) {
    const char* tn = t == PlayerPrefs::Type::Int ? "int" : t == PlayerPrefs::Type::Float ? "float" : "string";
    seen.push_back(k + "|" + tn + "|" + v);
  });
  PlayerPrefs::SetInt("win_count", 4);
  PlayerPrefs::SetFloat("ArenaUnlocked", 2.0f);
  PlayerPrefs::SetFloat("f", 0.5f);
  PlayerPrefs::SetString("ClearedOB", "True");
  PlayerPrefs::SetInt("win_count", 4);  // same value again: still a write
  PlayerPrefs::DeleteKey("win_count");  // not a set
  // The callback holds a reference to the local vector, so it must be removed before the test body
  // ends. The set of "after" then shows that removal took effect.
  PlayerPrefs::RemoveWriteListener(id);
  PlayerPrefs::SetInt("after", 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"win_count|int|4", "ArenaUnlocked|float|2", "f|float|0.5",
                                            "ClearedOB|string|True", "win_count|int|4"}));
}

// A file that is not a database is moved aside with a log line naming both files; a fresh store is used.
TEST_F(PlayerPrefsTest, CorruptFileIsMovedAsideAndAFreshStoreUsed) {
  PlayerPrefs::Close();
  std::string garbage = "this is not an SQLite database at all\n";
  // Adds 200 bytes that are all different, since 37 is odd and the values wrap at 256: i = 7 gives
  // 259, stored as 3.
  for (int i = 0; i < 200; ++i) garbage += char(i * 37);
  dir.Write("prefs.db", garbage);

  std::vector<std::string> errors;
  int lid = eng::log::AddListener(eng::log::Level::Error,
                                  [&](eng::log::Level, const std::string& m) { errors.push_back(m); });
  ASSERT_TRUE(PlayerPrefs::Open(db));
  // Removed straight after opening, so the count below covers the messages of that one Open.
  eng::log::RemoveListener(lid);

  auto moved = CorruptFiles();
  // Fatal on a mismatch, because the lines below index the first entry.
  ASSERT_EQ(moved.size(), 1u);
  std::ifstream in(moved[0], std::ios::binary);
  std::string kept((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(kept, garbage);  // the old file is kept untouched for inspection
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(db), std::string::npos);
  EXPECT_NE(errors[0].find(moved[0]), std::string::npos);

  EXPECT_TRUE(PlayerPrefs::isOpen());
  EXPECT_FALSE(PlayerPrefs::HasKey("x"));
  PlayerPrefs::SetInt("x", 5);
  Reopen();
  EXPECT_EQ(PlayerPrefs::GetInt("x"), 5);
  // Still one file: the fresh store must pass its own check on reopening and not be set aside in
  // turn.
  EXPECT_EQ(CorruptFiles().size(), 1u);
}

// A real database whose pages were damaged fails the integrity check and is moved aside too.
TEST_F(PlayerPrefsTest, DamagedPagesFailTheCheckAndAreMovedAside) {
  // 400 values of 200 bytes make at least 80000 bytes, so the file reaches well past the offset
  // damaged below.
  for (int i = 0; i < 400; ++i) PlayerPrefs::SetString(fmt::format("key{}", i), std::string(200, 'a' + i % 26));
  PlayerPrefs::Close();
  {
    // Opening for both reading and writing keeps the existing contents; output mode alone would
    // empty the file.
    std::fstream f(db, std::ios::in | std::ios::out | std::ios::binary);
    // With 4096-byte pages the junk covers bytes 12298 to 15297, inside the fourth page (12288 to
    // 16383). The file header stays intact, so the file still looks like a database from its
    // start.
    f.seekp(4096 * 3 + 10);  // inside a b-tree page, past the header
    std::string junk(3000, '\xA5');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  ASSERT_TRUE(PlayerPrefs::Open(db));
  EXPECT_EQ(CorruptFiles().size(), 1u);
  // The replacement store starts empty; undamaged rows are not carried over from the old file.
  EXPECT_FALSE(PlayerPrefs::HasKey("key1"));
  PlayerPrefs::SetInt("fresh", 1);
  EXPECT_EQ(PlayerPrefs::GetInt("fresh"), 1);
}

// A store locked by another process is healthy: it is left in place, not moved aside, its values are read, and
// sets made meanwhile are written once the lock is gone.
TEST_F(PlayerPrefsTest, StoreLockedByAnotherProcessIsLeftAlone) {
  PlayerPrefs::SetInt("kept", 1);
  PlayerPrefs::Close();
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
  // With a rollback journal, an exclusive transaction shuts out readers as well as writers, so an
  // ordinary read would fail here too.
  ASSERT_EQ(sqlite3_exec(other, "PRAGMA journal_mode=DELETE; PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  EXPECT_TRUE(PlayerPrefs::Open(db));  // read without taking a lock
  EXPECT_EQ(PlayerPrefs::mode(), PlayerPrefs::Mode::Retrying);
  EXPECT_TRUE(CorruptFiles().empty());
  EXPECT_EQ(PlayerPrefs::GetInt("kept"), 1);
  PlayerPrefs::SetInt("later", 2);
  EXPECT_EQ(PlayerPrefs::pendingWrites(), 1u);
  // The next try, a second later, runs between frames: it may not wait for the lock.
  std::this_thread::sleep_for(std::chrono::milliseconds(1050));
  const auto t0 = std::chrono::steady_clock::now();
  PlayerPrefs::Tick();
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 0.1);
  // A failed try must keep the value queued, not drop it.
  EXPECT_EQ(PlayerPrefs::pendingWrites(), 1u);
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // Save must write the queue at once, without waiting for the next timed try.
  PlayerPrefs::Save();
  EXPECT_EQ(PlayerPrefs::mode(), PlayerPrefs::Mode::Disk);
  EXPECT_EQ(PlayerPrefs::pendingWrites(), 0u);
  Reopen();
  EXPECT_EQ(PlayerPrefs::GetInt("kept"), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("later"), 2);
}

TEST_F(PlayerPrefsTest, UnopenableLocationKeepsValuesInMemory) {
  PlayerPrefs::Close();
  dir.Write("file", "x");
  // The parent "folder" is a file, so neither the store nor a fresh one can be made.
  EXPECT_FALSE(PlayerPrefs::Open(dir / "file/prefs.db"));
  EXPECT_FALSE(PlayerPrefs::isOpen());
  // With no file behind it, the store still has to serve sets and reads for the session. Closing
  // then discards them, as the last check shows.
  PlayerPrefs::SetInt("k", 3);
  EXPECT_EQ(PlayerPrefs::GetInt("k"), 3);
  PlayerPrefs::Save();
  PlayerPrefs::Close();
  EXPECT_FALSE(PlayerPrefs::HasKey("k"));
}

// A writer killed with SIGKILL at random moments loses nothing it reported as set.
TEST_F(PlayerPrefsTest, SurvivesKillNineAtRandomMoments) {
  // An SQLite connection must not be carried across fork, so the parent holds none while it
  // creates a writer.
  PlayerPrefs::Close();
  // The fixed seed repeats the same series of delays, though where each kill lands still depends
  // on scheduling.
  std::mt19937 rng(12345);
  std::map<std::string, int> expected;  // every key reported set, with its value
  int lastCounter = -1;
  constexpr int kRounds = 30;
  for (int round = 0; round < kRounds; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      if (!PlayerPrefs::Open(db)) _exit(3);
      // Both sets come before the report, so a number in the pipe promises that its values were
      // stored. Round 2, step 5 stores r2_5 = 37 and counter = 2000005.
      for (int i = 0;; ++i) {
        PlayerPrefs::SetInt(fmt::format("r{}_{}", round, i), i * 7 + round);
        PlayerPrefs::SetInt("counter", round * 1000000 + i);
        // A write this small to a pipe is atomic, so the kill cannot leave half a number. _exit
        // keeps the child from running the parent's test teardown.
        if (write(fds[1], &i, sizeof i) != sizeof i) _exit(4);
      }
    }
    // While the parent holds a write end, the read loop below would never see end of file.
    close(fds[1]);
    // Waits 2 to 40 ms. A short wait can kill the writer before its first report, which leaves
    // last at -1 and skips the counter check.
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(2000, 40000)(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A writer that exits with 3 or 4 had a failed open or report, so the round would not have
    // tested a kill.
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer ended by itself with status " << status;
    int i, last = -1;
    // Reports already in the pipe outlive the writer, so they can be collected after its death.
    while (read(fds[0], &i, sizeof i) == sizeof i) {
      expected[fmt::format("r{}_{}", round, i)] = i * 7 + round;
      last = i;
    }
    close(fds[0]);

    ASSERT_TRUE(PlayerPrefs::Open(db));
    EXPECT_TRUE(CorruptFiles().empty()) << "round " << round;
    // The map grows over the rounds, so a later kill must not lose values from earlier ones
    // either.
    for (auto& [k, v] : expected) ASSERT_EQ(PlayerPrefs::GetInt(k, -1), v) << k << " in round " << round;
    if (last >= 0) {
      // The counter was set before the report, so it is the last reported value or the one after it.
      int c = PlayerPrefs::GetInt("counter", -1);
      // If the last report in round 2 was 41, the counter is 2000041, or 2000042 when the kill
      // fell between the next counter set and its report.
      EXPECT_TRUE(c == round * 1000000 + last || c == round * 1000000 + last + 1) << c;
      lastCounter = c;
    }
    PlayerPrefs::Close();
  }
  EXPECT_GT(expected.size(), static_cast<size_t>(kRounds));  // the writer got real work done
  EXPECT_GE(lastCounter, 0);
}
