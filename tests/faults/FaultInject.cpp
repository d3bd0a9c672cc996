// Fault injection against the built program: damaged and hostile copies of the content, the preference store,
// input scripts, the font and the command line, one run of the program each. Every case must end within its time
// limit, by itself (no signal), without a sanitizer report, with the exit code the README gives for it, and with
// the store's progress no lower than before the run.
//
//   plumbo_fault_inject --program build/plumbo [--jobs N] [--filter TEXT] [--keep] [--list]
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// ------------------------------------------------------------------------------------------------ helpers

std::string ReadFile(const fs::path& p) {
  // A file that cannot be opened gives an empty string and no error. Binary mode keeps damaged
  // bytes exactly as they are.
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  // The stream is a temporary, so the file is closed and complete when the statement ends, before
  // a program under test can open it.
  std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

bool Sql(sqlite3* db, const std::string& sql) {
  // The text may hold several statements parted by semicolons; they run in order and stop at the
  // first one that fails.
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

/// The progress a player would miss: counters and level progress, as stored (int entries).
const std::vector<std::pair<std::string, int>> kProgress = {
    {"TotalMatchesPlayed", 14}, {"PlayerKillsCount", 50}, {"DifficultyFactor", 6}, {"Loops", 1},
    {"ArenaLevelReached", 3},   {"win_count", 14},
};

/// A store as the game writes it, holding the progress above (and the tutorial cleared).
bool SeedStore(const fs::path& db) {
  fs::create_directories(db.parent_path());
  sqlite3* h = nullptr;
  if (sqlite3_open(db.c_str(), &h) != SQLITE_OK) return false;
  // Once one statement fails, ok stays false and the && keeps the later ones from running, so the
  // result tells whether the whole store was written.
  bool ok = Sql(h, "PRAGMA journal_mode=WAL") &&
            Sql(h, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value)");
  for (auto& [k, v] : kProgress)
    ok = ok && Sql(h, "INSERT OR REPLACE INTO prefs VALUES('" + k + "', 'int', " + std::to_string(v) + ")");
  // These entries make the store look like one in use, but they are not in kProgress, so RunCase
  // does not compare them.
  ok = ok && Sql(h, "INSERT OR REPLACE INTO prefs VALUES('CurrentStage', 'int', 1)") &&
       Sql(h, "INSERT OR REPLACE INTO prefs VALUES('LayoutGroupIndex', 'int', 2)") &&
       Sql(h, "INSERT OR REPLACE INTO prefs VALUES('PlayedOB', 'string', 'True')") &&
       Sql(h, "INSERT OR REPLACE INTO prefs VALUES('ClearedOB', 'string', 'True')");
  // Closing the last connection moves the WAL into the main file. The cases that damage the bytes
  // of prefs.db, and ReadInts, rely on all rows being there.
  sqlite3_close(h);
  return ok;
}

/// The int entries of the store at `db` (read without taking locks or changing anything).
std::map<std::string, long long> ReadInts(const fs::path& db) {
  std::map<std::string, long long> out;
  sqlite3* h = nullptr;
  // With immutable=1 SQLite takes no locks and also passes over a -wal file next to the store, so
  // only rows that have reached the main file are seen.
  const std::string uri = "file:" + fs::absolute(db).string() + "?immutable=1";
  if (sqlite3_open_v2(uri.c_str(), &h, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, "SELECT key, value FROM prefs WHERE type = 'int'", -1, &st, nullptr) == SQLITE_OK) {
      // The stored type is checked besides the tag, since the cases put text, NULL and blobs under
      // any tag. A row with 'many' as an int is left out, just as if the key were absent.
      while (sqlite3_step(st) == SQLITE_ROW)
        if (sqlite3_column_type(st, 0) == SQLITE_TEXT && sqlite3_column_type(st, 1) == SQLITE_INTEGER)
          out[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] = sqlite3_column_int64(st, 1);
      sqlite3_finalize(st);
    }
  }
  // A handle must be closed even when opening failed, and closing a null one does nothing. A store
  // that cannot be opened or has no such table gives an empty map.
  sqlite3_close(h);
  return out;
}

/// Replaces the first JSON number that follows a ':' or '[' in `text` with `with`; false when there is none.
bool ReplaceFirstNumber(std::string& text, const std::string& with) {
  // Group 1 is the delimiter before the number (a comma counts too), group 2 the number and group
  // 5 the delimiter after it. Asking for the closing delimiter makes the match take the whole
  // number and not its first digits.
  static const std::regex number(R"(([:\[,]\s*)(-?\d+(\.\d+)?([eE][+-]?\d+)?)(\s*[,}\]]))");
  std::smatch m;
  if (!std::regex_search(text, m, number)) return false;
  // Both delimiters are put back around the new text: {"a": 5} with 1e400 becomes {"a": 1e400}.
  // The match points into the old text, so the new string is fully built before it is assigned.
  text = m.prefix().str() + m[1].str() + with + m[5].str() + m.suffix().str();
  return true;
}

/// Gives the first key of the first object once more (with null), so that object has a key twice.
bool DuplicateFirstKey(std::string& text) {
  static const std::regex key(R"(\{\s*("[^"]+")\s*:)");
  std::smatch m;
  if (!std::regex_search(text, m, key)) return false;
  const size_t brace = static_cast<size_t>(m.position(0));
  // The copy goes right behind the brace, ahead of the real entry: {"a": 1} becomes { "a":
  // null,"a": 1}. The text is still well-formed, so a parser that just keeps the last value would
  // not notice.
  text.insert(brace + 1, " " + m[1].str() + ": null,");
  return true;
}

// ------------------------------------------------------------------------------------------------ cases

struct Env {
  fs::path dir;      // this case's folder (the program runs in it)
  fs::path data;     // --data-dir
  fs::path content;  // a copy of the content folder, when the case asked for one
  // Set by a case that mounts a filesystem, and empty otherwise. RunCase unmounts whatever is
  // named here once the preparation has run, also when the case is skipped or fails.
  std::string mountPoint;
};

struct Result {
  // Stays -1 when the program ended by a signal or was never started, a value no case expects.
  int exitCode = -1;
  int signal = 0;
  bool timedOut = false;
  double seconds = 0;
  std::string output;
};

// One row of the table. RunCase calls prepare after the folders and the store are made, then run
// or one plain run, then check; expect and the stored progress are judged apart from check.
struct Case {
  std::string group, name;
  std::vector<std::string> args;  // "{data}", "{content}" and "{dir}" are replaced
  std::set<int> expect;           // exit codes that are right for this case
  bool copyContent = false;
  bool seedStore = true;                                  // a healthy store with progress, checked afterwards
  std::set<std::string> notProgress;                      // seeded keys the case damages on purpose
  std::function<std::string(Env&)> prepare;               // "" or "skip: why" or a failure
  std::function<std::string(Env&, const Result&)> check;  // "" when the outcome is right
  std::function<Result(Env&, const std::vector<std::string>&)> run;  // instead of one plain run
  bool gl = false;                                                   // renders (no leak check under the sanitizers)
  // Applies to the plain run; the run functions in StoreCases pass a limit of their own to
  // RunProgram.
  double timeLimit = 30;
};

// Fills only what each case has to say. The other fields keep their defaults, so a case starts
// from a seeded store and has no copy of the content unless its builder changes that.
Case Make(std::string group, std::string name, std::vector<std::string> args, std::set<int> expect) {
  Case c;
  c.group = std::move(group);
  c.name = std::move(name);
  c.args = std::move(args);
  c.expect = std::move(expect);
  return c;
}

struct Options {
  std::string program;
  fs::path contentSource;
  fs::path work;
  int jobs = 2;
  std::string filter;
  bool keep = false;
  bool list = false;
};

// Filled by main before the tables are built and the worker threads start, and only read after
// that, so it needs no lock.
Options gOpt;

/// Runs the program with `args` in `env.dir`, output to a file; kills the process group at the time limit.
/// True while some process holds a lock on `file` (read from /proc/locks, without taking it).
bool LockHeld(const fs::path& file) {
  struct stat st {};
  // A file that is not there yet counts as not locked, which lets a caller poll for a lock file
  // the program has still to create.
  if (stat(file.c_str(), &st) != 0) return false;
  std::ifstream locks("/proc/locks");
  // Each line names the file as device numbers and inode joined by colons. The colon in front and
  // the blank behind keep inode 12 from matching 212 or 123.
  const std::string inode = ":" + std::to_string(st.st_ino) + " ";
  for (std::string line; std::getline(locks, line);)
    if (line.find(inode) != std::string::npos) return true;
  return false;
}

Result RunProgram(const Env& env, const std::vector<std::string>& args, double limit, bool gl,
                  const std::function<void()>& whileRunning = nullptr) {
  std::vector<std::string> argv{gOpt.program};
  for (const std::string& a : args) {
    // A placeholder is replaced again and again until none is left in the argument, so a path must
    // never contain its own placeholder, or the loop would not end.
    std::string s = a;
    for (auto [ph, val] : {std::pair<std::string, std::string>{"{data}", env.data.string()},
                           {"{content}", env.content.string()},
                           {"{dir}", env.dir.string()}})
      for (size_t at; (at = s.find(ph)) != std::string::npos;) s.replace(at, ph.size(), val);
    argv.push_back(s);
  }
  std::vector<char*> cargv;
  // These pointers lead into the strings of argv, so argv must not grow or change from here until
  // execve.
  for (auto& s : argv) cargv.push_back(s.data());
  cargv.push_back(nullptr);
  const std::string outPath = (env.dir / "output.txt").string();
  std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  // This replaces whatever options the caller set. A memory error then ends in an abort, which
  // RunCase reports as a crash because it looks at the signal before it searches the output.
  if (gl) asan = "detect_leaks=0:abort_on_error=1";  // the GL driver's own allocations outlive the program
  const std::string dir = env.dir.string();
  // The child's environment is made here: cases run on several threads, and between fork and exec the child may
  // only make calls that take no lock (setenv allocates; a lock another thread held at the fork is never freed,
  // and the child hung before it started the program).
  std::vector<std::string> envStrings;
  // The inherited ASAN_OPTIONS is dropped before the new one is added, so the child never sees the
  // name twice.
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0) envStrings.emplace_back(*e);
  if (!asan.empty()) envStrings.push_back("ASAN_OPTIONS=" + asan);
  std::vector<char*> envp;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);

  Result r;
  const auto start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    // Parent and child both set the group, because either may run first after the fork. Whichever
    // comes second changes nothing, and the group exists by the time the parent may have to kill
    // it.
    setpgid(0, 0);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int in = open("/dev/null", O_RDONLY);
    // No case expects 127, so a child that cannot start shows up as a wrong exit code. _exit
    // leaves out the exit handlers and stream buffers copied from the parent.
    if (out < 0 || in < 0 || chdir(dir.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    execve(cargv[0], cargv.data(), envp.data());
    _exit(127);
  }
  if (pid < 0) {
    r.output = "fork failed";
    return r;
  }
  setpgid(pid, pid);
  if (whileRunning) whileRunning();
  int status = 0;
  for (;;) {
    // waitpid has no time limit of its own, so the parent asks without blocking and sleeps 5 ms in
    // between; measured times are that coarse.
    pid_t w = waitpid(pid, &status, WNOHANG);
    if (w == pid) break;
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (r.seconds > limit) {
      r.timedOut = true;
      // The negative number reaches the whole group, so processes the program started die with it.
      // The blocking wait that follows collects the child, and its status will say SIGKILL, which
      // is why timedOut is recorded separately.
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  // Read only after the child has ended, so the text holds everything it wrote to both output
  // streams.
  r.output = ReadFile(outPath);
  return r;
}

// The text is searched because the exit code is not enough: undefined-behaviour reports are by
// default printed while the program carries on and may still end with 0.
bool SanitizerReport(const std::string& out) {
  for (const char* s : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                        "runtime error:", "SUMMARY: UndefinedBehaviorSanitizer", "ERROR: ThreadSanitizer"})
    if (out.find(s) != std::string::npos) return true;
  return false;
}

bool Contains(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

std::vector<std::string> Headless(int frames, std::vector<std::string> more = {}) {
  // The placeholder stays plain text here, since a case's folder is known only when RunCase makes
  // it; RunProgram puts the path in.
  std::vector<std::string> a{"--headless", "--frames", std::to_string(frames), "--data-dir", "{data}", "--quiet"};
  a.insert(a.end(), more.begin(), more.end());
  return a;
}
// For cases that also set copyContent; otherwise the folder the placeholder stands for would not
// exist.
std::vector<std::string> WithContent(std::vector<std::string> a) {
  a.push_back("--content");
  a.push_back("{content}");
  return a;
}

// ------------------------------------------------------------------------------------------------ the table

std::vector<Case> StoreCases() {
  std::vector<Case> cs;
  auto db = [](Env& e) { return e.data / "prefs.db"; };
  // Follows the convention of prepare: an empty string means done, other text is a failure that
  // RunCase reports without starting the program.
  auto exec = [db](Env& e, const std::string& sql) {
    sqlite3* h = nullptr;
    bool ok = sqlite3_open(db(e).c_str(), &h) == SQLITE_OK && Sql(h, sql);
    sqlite3_close(h);
    return ok ? std::string() : "cannot change the store: " + sql;
  };
  auto movedAside = [](const Env& e) {
    for (auto& f : fs::directory_iterator(e.data))
      if (f.path().filename().string().rfind("prefs.db.corrupt-", 0) == 0) return true;
    return false;
  };
  // Builds a case whose store is spoiled after seeding. The program must still exit with 0 and
  // leave the old file under its new name; the "*" makes RunCase leave out the progress
  // comparison.
  auto damaged = [&](std::string name, std::function<std::string(Env&)> damage) {
    Case c = Make("store", name, Headless(120), {0});
    c.notProgress = {"*"};  // a damaged store starts over; the damaged file must be kept aside
    c.prepare = damage;
    c.check = [movedAside](Env& e, const Result&) {
      return movedAside(e) ? "" : "the damaged store was not kept aside as prefs.db.corrupt-*";
    };
    cs.push_back(c);
  };
  damaged("not a database", [db](Env& e) {
    WriteFile(db(e), std::string(4096, 'x'));
    fs::remove(db(e).string() + "-wal");
    return "";
  });
  damaged("truncated to half", [db](Env& e) {
    std::string s = ReadFile(db(e));
    // SQLite pages are powers of two from 512 bytes up, so half the file is a multiple of 256 and
    // the extra 100 bytes always put the cut inside a page, never at the end of one.
    WriteFile(db(e), s.substr(0, s.size() / 2 + 100));
    return "";
  });
  damaged("header overwritten", [db](Env& e) {
    std::string s = ReadFile(db(e));
    // The first 100 bytes are SQLite's file header; the pages behind it stay intact.
    for (size_t i = 0; i < 100 && i < s.size(); ++i) s[i] = static_cast<char>(0xA5);
    WriteFile(db(e), s);
    return "";
  });
  // This file is a sound database, so opening it succeeds and the trouble appears only when the
  // expected columns are asked for.
  damaged("prefs table of another shape",
          [exec](Env& e) { return exec(e, "DROP TABLE prefs; CREATE TABLE prefs (name TEXT, number INTEGER)"); });

  // Builds a case whose store is odd in one place but must be kept: exit code 0 and no progress
  // lost. Keys the change itself touches are named in notProgress, as their old value is no
  // measure any more.
  auto healthy = [&](std::string name, std::function<std::string(Env&)> change, std::set<std::string> notProgress = {},
                     std::vector<std::string> args = Headless(120)) {
    Case c = Make("store", name, args, {0});
    c.prepare = change;
    c.notProgress = notProgress;
    cs.push_back(c);
  };
  healthy("a row without a key", [exec](Env& e) {
    // The seeded table forbids a NULL key, so it is rebuilt without NOT NULL first. SQLite accepts
    // NULL in a primary key that is not an integer one.
    return exec(e,
                "CREATE TABLE p2 (key TEXT PRIMARY KEY, type TEXT NOT NULL, value); INSERT INTO p2 SELECT * FROM prefs;"
                "DROP TABLE prefs; ALTER TABLE p2 RENAME TO prefs; INSERT INTO prefs VALUES(NULL, 'int', 5)");
  });
  // 4294967301 is 2^32 + 5, so a reader that cuts it to 32 bits would quietly get 5.
  healthy("an int above 32 bits under a progress key",
          [exec](Env& e) { return exec(e, "UPDATE prefs SET value = 4294967301 WHERE key = 'PlayerKillsCount'"); },
          {"PlayerKillsCount"});
  // The value column has no declared type, so SQLite keeps the text as text instead of refusing or
  // converting it.
  healthy("text under an int key",
          [exec](Env& e) { return exec(e, "UPDATE prefs SET value = 'many' WHERE key = 'ArenaLevelReached'"); },
          {"ArenaLevelReached"});
  healthy("an integer under the float tag",
          [exec](Env& e) { return exec(e, "INSERT OR REPLACE INTO prefs VALUES('ArenaUnlocked', 'float', 2)"); });
  healthy("a real number under a string tag",
          [exec](Env& e) { return exec(e, "UPDATE prefs SET value = 2.5 WHERE key = 'PlayedOB'"); });
  healthy("a value of unknown type tag",
          [exec](Env& e) { return exec(e, "INSERT INTO prefs VALUES('Odd', 'int64', 1)"); });
  healthy("a NULL value", [exec](Env& e) { return exec(e, "INSERT INTO prefs VALUES('Nothing', 'int', NULL)"); });
  healthy("a blob value", [exec](Env& e) { return exec(e, "INSERT INTO prefs VALUES('Blob', 'string', x'00ff00')"); });
  healthy("a negative counter",
          [exec](Env& e) { return exec(e, "UPDATE prefs SET value = -5 WHERE key = 'TotalMatchesPlayed'"); },
          {"TotalMatchesPlayed"});
  // No key is exempt here. A counter that went one past 2147483647 and wrapped would turn
  // negative, and RunCase would report it as lost progress.
  healthy(
      "counters at INT_MAX with a match played",
      [exec](Env& e) {
        return exec(e,
                    "UPDATE prefs SET value = 2147483647 WHERE key IN ('win_count', 'PlayerKillsCount', "
                    "'TotalMatchesPlayed')");
      },
      {}, Headless(900, {"--start", "--seed", "3"}));
  healthy("a garbage WAL file", [db](Env& e) {
    std::string junk(8192, '\0');
    // The fixed seed gives the same junk in every run. The progress already lies in the main file,
    // so it has to survive the unusable WAL.
    std::mt19937 rng(5);
    for (char& ch : junk) ch = static_cast<char>(rng());
    WriteFile(db(e).string() + "-wal", junk);
    return "";
  });
  healthy("a lock file that is a folder", [db](Env& e) {
    fs::create_directories(db(e).string() + ".lock");
    return "";
  });
  {
    Case c = Make("store", "the store is a folder", Headless(120), {0});
    // The folder takes the place of the database file, so nothing can be seeded. ReadInts then
    // finds no entries beforehand and the progress comparison drops out.
    c.seedStore = false;
    c.prepare = [db](Env& e) {
      fs::create_directories(db(e));
      return "";
    };
    cs.push_back(c);
  }
  {
    // Another process holds the write lock for the whole run: no frame may wait for it, and nothing is lost.
    Case c = Make("store", "write-locked by another process", Headless(600, {"--start"}), {0});
    // The same run without the lock first: the locked one may not take seconds longer (the old busy time-out
    // waited 2 s for each of its writes).
    auto baseline = std::make_shared<double>(0);
    // Runs the program twice on the same store, first free and then against the lock. The time
    // goes through a shared pointer because run and check are separate functions and are copied
    // along with the case.
    c.run = [db, baseline](Env& e, const std::vector<std::string>& args) {
      Result base = RunProgram(e, args, 30, false);
      *baseline = base.seconds;
      // If the run without the lock already fails, its result is handed back to be judged, and the
      // lock is never taken.
      if (base.exitCode != 0 || base.signal || base.timedOut) return base;
      sqlite3* h = nullptr;
      sqlite3_open(db(e).c_str(), &h);
      // Takes the write lock at once, without waiting for a first change. In WAL mode others can
      // still read, so only the program's writes are blocked.
      Sql(h, "BEGIN IMMEDIATE");
      Result r = RunProgram(e, args, 30, false);
      Sql(h, "COMMIT");
      sqlite3_close(h);
      return r;
    };
    c.check = [baseline](Env&, const Result& r) {
      // Allows half as much time again plus 3 s: a free run of 2 s gives a limit of 6 s. The fixed
      // part keeps very short runs from failing on ordinary jitter.
      return r.seconds < *baseline * 1.5 + 3
                 ? ""
                 : "the run took " + std::to_string(r.seconds) + " s against a locked store, " +
                       std::to_string(*baseline) + " s without the lock";
    };
    cs.push_back(c);
  }
  {
    Case c = Make("store", "locked exclusively (cannot even be read)", Headless(300, {"--start"}), {0});
    c.run = [db](Env& e, const std::vector<std::string>& args) {
      sqlite3* h = nullptr;
      sqlite3_open(db(e).c_str(), &h);
      // In WAL mode readers get through even beside an exclusive transaction. Going back to a
      // rollback journal is what lets the lock below shut them out as well.
      Sql(h, "PRAGMA journal_mode=DELETE");
      Sql(h, "PRAGMA locking_mode=EXCLUSIVE");
      Sql(h, "BEGIN EXCLUSIVE");
      // Writes each value back unchanged, so the transaction has really written something and the
      // data stays the same.
      Sql(h, "UPDATE prefs SET value = value WHERE key = 'Loops'");
      Result r = RunProgram(e, args, 30, false);
      Sql(h, "COMMIT");
      sqlite3_close(h);
      return r;
    };
    cs.push_back(c);
  }
  {
    // Two copies on one data folder: the second says so and writes nothing; the first keeps all it wins.
    Case c = Make("store", "two copies on one data folder", {}, {0});
    // The arguments of the case are ignored, as the two copies need different ones. The first copy
    // runs on its own thread while this one starts the second.
    c.run = [](Env& e, const std::vector<std::string>&) {
      Result first;
      std::atomic<bool> firstDone{false};
      std::thread t([&] {
        first = RunProgram(e, Headless(1500, {"--start", "--seed", "2"}), 30, false);
        firstDone = true;
      });
      // The second copy starts once the first holds the store (a fixed wait was too short on a busy machine).
      const auto until = Clock::now() + std::chrono::seconds(20);
      // The wait also ends when the first copy has already finished or after 20 s, so a copy that
      // dies early does not hold up the case.
      while (!firstDone && !LockHeld(e.data / "prefs.db.lock") && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      // Same data folder but its own working folder, since RunProgram writes output.txt there and
      // the two copies would overwrite each other's text.
      Env second = e;
      second.dir = e.dir / "second";
      fs::create_directories(second.dir);
      Result r = RunProgram(second, Headless(600, {"--start", "--seed", "3"}), 30, false);
      // The result of the first copy is written by the thread and may be read only after the join.
      t.join();
      r.output += "\n--- first copy ---\n" + first.output;
      // A process can return at most 255, so a code around 1000 marks the first copy as the one
      // that failed: its exit code 2 becomes 1002.
      if (first.exitCode != 0 || first.signal || first.timedOut) r.exitCode = 1000 + first.exitCode;
      return r;
    };
    c.check = [](Env&, const Result& r) {
      return Contains(r.output, "in use by another copy") ? "" : "the second copy did not say the store is in use";
    };
    cs.push_back(c);
  }

  // Full disk and read-only filesystem: a small tmpfs (needs root; skipped otherwise).
  auto mounted = [](std::string name, bool readOnly) {
    // The store is not seeded by RunCase because the data folder moves onto the mount; prepare
    // seeds it there.
    Case c = Make("store", name, Headless(300, {"--start"}), {0});
    c.seedStore = false;
    c.prepare = [readOnly](Env& e) -> std::string {
      const fs::path mnt = e.dir / "mnt";
      fs::create_directories(mnt);
      if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=1m") != 0)
        return std::string("skip: cannot mount a small filesystem (") + std::strerror(errno) + ")";
      // Noted straight after the mount, so that RunCase unmounts it even if one of the next steps
      // gives up.
      e.mountPoint = mnt.string();
      // RunCase reads the progress from this path both before and after the run, so it must point
      // into the mount before prepare returns.
      e.data = mnt / "data";
      if (!SeedStore(e.data / "prefs.db")) return "cannot seed the store";
      if (readOnly) {
        // Read-only comes after seeding, as the store could not be written otherwise.
        if (mount(nullptr, mnt.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
          return std::string("skip: cannot remount read-only (") + std::strerror(errno) + ")";
      } else {
        std::ofstream fill(mnt / "fill", std::ios::binary);
        std::string block(4096, 'f');
        // Writes blocks until the stream fails, which is when the small filesystem has no room
        // left.
        while (fill.write(block.data(), block.size())) {
        }
      }
      return "";
    };
    c.check = [readOnly](Env& e, const Result&) -> std::string {
      // A full or read-only disk is no damage, so the program must not treat the store as corrupt
      // and start over.
      for (auto& f : fs::directory_iterator(e.data))
        if (f.path().filename().string().find("corrupt") != std::string::npos)
          return "a sound store was moved aside: " + f.path().string();
      if (!readOnly) fs::remove(fs::path(e.mountPoint) / "fill");
      return "";
    };
    return c;
  };
  cs.push_back(mounted("disk full", false));
  cs.push_back(mounted("read-only filesystem", true));
  return cs;
}

std::vector<Case> ContentCases() {
  std::vector<Case> cs;
  std::vector<std::string> files;
  for (auto& f : fs::recursive_directory_iterator(gOpt.contentSource))
    if (f.path().extension() == ".json") files.push_back(fs::relative(f.path(), gOpt.contentSource).string());
  // Folder iteration has no fixed order. Sorting keeps the list, and with it the numbers of the
  // case folders, the same from run to run.
  std::sort(files.begin(), files.end());
  // Tries the change on the source file while the table is built, then applies it to the case's
  // own copy in prepare. It therefore runs twice and must do the same to the same text both times.
  auto mutate = [&](const std::string& file, const std::string& what, std::function<bool(std::string&)> change) {
    std::string probe = ReadFile(gOpt.contentSource / file);
    if (!change(probe)) return;  // this fault has no place in this file (no number in it, say)
    Case c = Make("content", file + ": " + what, WithContent(Headless(240, {"--start"})), {2});
    c.copyContent = true;
    c.prepare = [file, change](Env& e) -> std::string {
      const fs::path p = e.content / file;
      std::string text = ReadFile(p);
      if (!change(text)) return "skip: no place for this fault in " + file;
      WriteFile(p, text);
      return "";
    };
    // Exit code 2 alone is not enough; the message must also name the file that was damaged.
    c.check = [file](Env&, const Result& r) {
      const std::string name = fs::path(file).filename().string();
      return Contains(r.output, name) ? "" : "the error does not name " + name;
    };
    cs.push_back(c);
  };
  for (const std::string& f : files) {
    mutate(f, "cut in half", [](std::string& t) {
      t = t.substr(0, t.size() / 2);
      return true;
    });
    mutate(f, "empty", [](std::string& t) {
      t.clear();
      return true;
    });
    mutate(f, "binary garbage", [](std::string& t) {
      // Seeded with the length, so each file always gets the same bytes.
      std::mt19937 rng(static_cast<unsigned>(t.size()));
      for (char& ch : t) ch = static_cast<char>(rng());
      return true;
    });
    mutate(f, "a list instead of an object", [](std::string& t) {
      t = "[1, 2, 3]";
      return true;
    });
    // The largest double is about 1.8e308, so 1e400 is correct JSON that no double can hold.
    mutate(f, "1e400", [](std::string& t) { return ReplaceFirstNumber(t, "1e400"); });
    mutate(f, "-1e400", [](std::string& t) { return ReplaceFirstNumber(t, "-1e400"); });
    mutate(f, "a number as text", [](std::string& t) { return ReplaceFirstNumber(t, "\"7\""); });
    mutate(f, "a key given twice", DuplicateFirstKey);
    // Made without mutate, which can only change the text of a file and not remove it. The
    // expected code is the same.
    Case gone = Make("content", f + ": missing", WithContent(Headless(240, {"--start"})), {2});
    gone.copyContent = true;
    gone.prepare = [f](Env& e) {
      fs::remove(e.content / f);
      return "";
    };
    cs.push_back(gone);
  }
  // A parser that calls itself for each bracket uses stack for every level, so this must end as a
  // content error and not as a crash.
  mutate("settings.json", "nested 100000 deep", [](std::string& t) {
    t = std::string(100000, '[') + std::string(100000, ']');
    return true;
  });
  for (const char* path : {"../../../../etc/passwd", "/etc/passwd", "kitchen/../../settings.json"})
    mutate("stages/stages.json", std::string("theme path ") + path, [path](std::string& t) {
      const size_t at = t.find("\"kitchen.json\"");
      if (at == std::string::npos) return false;
      // 14 is the length of "kitchen.json" with both quotes. The new path is quoted again, so the
      // file stays valid JSON and only the path is wrong.
      t.replace(at, 14, std::string("\"") + path + "\"");
      return true;
    });
  return cs;
}

std::vector<Case> SettingsCases() {
  std::vector<Case> cs;
  // Each number at both ends of its range plays; just outside is a content error naming the key.
  struct Bound {
    const char* dict;
    const char* key;
    double min, max;
  };
  const Bound bounds[] = {
      {"debugFloatSettings", "AttackCooldown", 0, 60},
      {"debugFloatSettings", "AttackRadius", 0.01, 50},
      {"debugFloatSettings", "BasePlumboMass", 0.01, 1000},
      {"debugFloatSettings", "BloodSplatterLifetime", 0, 600},
      {"debugFloatSettings", "DeathZoom", 1, 179},
      {"debugFloatSettings", "FOVIncrement", 0, 90},
      {"debugFloatSettings", "GrowthIncrement MK", 0, 10},
      {"debugFloatSettings", "HitPower", 0.01, 1000},
      {"debugFloatSettings", "HitPowerIncrement", 0, 1000},
      {"debugFloatSettings", "HitPowerMax", 0.01, 10000},
      {"debugFloatSettings", "InitialSize", 0.05, 5},
      {"debugFloatSettings", "JoyStickSize", 0.01, 20},
      {"debugFloatSettings", "JoystickMagnitude", 0.001, 10000},
      {"debugFloatSettings", "JoystickSensitivity", 0, 10000},
      {"debugFloatSettings", "LevelsNeededForArena", 0, 10000},
      {"debugFloatSettings", "LobbyCamFOV MK", 1, 179},
      {"debugFloatSettings", "MassIncrement", 0, 1000},
      {"debugFloatSettings", "MatchCamFOV MK", 1, 179},
      {"debugFloatSettings", "MaxFOV", 1, 179},
      {"debugFloatSettings", "MaxGrowthSize MK", 0.05, 50},
      {"debugFloatSettings", "MaxSpeed", 0.01, 1000},
      {"debugFloatSettings", "PlayerAmount", 2, 64},
      {"debugFloatSettings", "PlayerAmountArena", 2, 100},
      {"debugFloatSettings", "RagdollTimer", 0, 600},
      {"debugArenaSettings", "MaxGrowthSize", 0.05, 50},
      {"debugArenaSettings", "PlayerAmountBigArena", 2, 100},
  };
  // Builds one case that writes a single value into settings.json. Accepted values are played for
  // 300 frames so that they take effect; refused ones get 10, as the error has to come while
  // loading.
  auto setting = [&](const Bound& b, double value, int expect, const std::string& label) {
    Case c = Make("settings", std::string(b.key) + " " + label,
                  WithContent(Headless(expect == 0 ? 300 : 10, {"--start"})), {expect});
    c.copyContent = true;
    c.prepare = [b, value](Env& e) {
      const fs::path p = e.content / "settings.json";
      // The ordered variant keeps the keys in file order, so the copy differs from the source in
      // this value and in white space only.
      nlohmann::ordered_json j = nlohmann::ordered_json::parse(ReadFile(p));
      // The value is a double, so a whole number is written as a float: 64 becomes 64.0, also for
      // settings that count players.
      j[b.dict][b.key] = value;
      WriteFile(p, j.dump(2));
      return std::string();
    };
    if (expect == 2)
      c.check = [b](Env&, const Result& r) {
        // The quotes belong to the search. Without them an error about HitPowerMax would also pass
        // for HitPower.
        return Contains(r.output, std::string("\"") + b.key + "\"") && Contains(r.output, "settings.json")
                   ? ""
                   : std::string("the error does not name settings.json and ") + b.key;
      };
    cs.push_back(c);
  };
  for (const Bound& b : bounds) {
    setting(b, b.min, 0, "at its minimum");
    setting(b, b.max, 0, "at its maximum");
    // Steps down by half the minimum, but by at least 0.01: a minimum of 2 gives 1, and a minimum
    // of 0 gives -0.01, where half of it would not move at all.
    setting(b, b.min - std::max(0.01, b.min * 0.5), 2, "below its minimum");
    // The added 1 keeps the value above the limit whatever its size: 60 becomes 121.
    setting(b, b.max * 2 + 1, 2, "above its maximum");
  }
  return cs;
}

std::vector<Case> ScriptCases() {
  std::vector<Case> cs;
  // The script is written into the case folder in prepare. Only scripts that must be refused are
  // also checked for the file name in the message.
  auto script = [&](std::string name, std::string text, int expect, std::vector<std::string> more = {}) {
    std::vector<std::string> args = Headless(120, {"--script", "{dir}/script.json"});
    args.insert(args.end(), more.begin(), more.end());
    Case c = Make("script", name, args, {expect});
    c.prepare = [text](Env& e) {
      WriteFile(e.dir / "script.json", text);
      return std::string();
    };
    if (expect == 2)
      c.check = [](Env&, const Result& r) {
        return Contains(r.output, "script.json") ? "" : "the error does not name the script";
      };
    cs.push_back(c);
  };
  script("valid touches", R"([{"t":0.1,"type":"touch_down","x":0.5,"y":0.5,"normalized":true},
                              {"t":0.5,"type":"touch_up","finger":0}])",
         0);
  script("1e400 as a time", R"([{"t":1e400,"type":"key_down","key":"Space"}])", 2);
  script("1e400 as a position", R"([{"t":0,"type":"touch_down","x":1e400,"y":0}])", 2);
  script("a text as normalized", R"([{"t":0,"type":"touch_down","x":1,"y":1,"normalized":"yes"}])", 2);
  script("a number as a controller name", R"([{"t":0,"type":"controller_added","name":5}])", 2);
  script("a text as a time", R"([{"t":"soon","type":"key_down","key":"Space"}])", 2);
  script("a fractional frame", R"([{"frame":1.5,"type":"key_down","key":"Space"}])", 2);
  // The number is 2^64 - 1, which still fits an unsigned 64-bit integer but not a signed one.
  script("a frame beyond 64 bits", R"([{"frame":18446744073709551615,"type":"key_down","key":"Space"}])", 2);
  script("a negative time", R"([{"t":-1,"type":"key_down","key":"Space"}])", 2);
  // Valid although it lies far beyond the 120 frames: the event is simply never due, and the run
  // ends normally.
  script("a time far away", R"([{"t":1e30,"type":"key_down","key":"Space"}])", 0);
  script("an unknown type", R"([{"t":0,"type":"teleport"}])", 2);
  script("an unknown key", R"([{"t":0,"type":"key_down","key":"Hyperspace"}])", 2);
  script("an axis out of range", R"([{"t":0,"type":"axis","axis":99,"value":0.5}])", 2);
  script("a click on a number", R"([{"t":0,"type":"click","widget":5}])", 2);
  // The script itself is well-formed; that the widget does not exist can only turn out during
  // play, and it must not fail the run.
  script("a click on a missing widget", R"([{"t":0.1,"type":"click","widget":"NoSuchButton"}])", 0);
  script("not a list", R"({"t":0,"type":"key_down"})", 2);
  script("cut off", R"([{"t":0,"type":"key_do)", 2);
  script("empty file", "", 2);
  script("nested 100000 deep", std::string(100000, '[') + std::string(100000, ']'), 2);
  {
    std::string many = "[";
    for (int i = 0; i < 100000; ++i)
      many += std::string(i ? "," : "") + "{\"t\":" + std::to_string(i) + ",\"type\":\"key_down\",\"key\":\"Space\"}";
    // Every entry is valid by itself, so the number of them is what must be refused. The next
    // script, with half as many, has to play.
    script("100000 entries", many + "]", 2);
    std::string backwards = "[";
    // Times run from 50000 down to 1, so the loader has to cope with entries in the opposite order
    // to the one they are played in.
    for (int i = 0; i < 50000; ++i)
      backwards +=
          std::string(i ? "," : "") + "{\"t\":" + std::to_string(50000 - i) + ",\"type\":\"key_up\",\"key\":\"Space\"}";
    script("50000 entries written backwards", backwards + "]", 0);
  }
  {
    // A path that is no readable file is an error of the command line, 105, unlike bad text inside
    // a script, which gives 2.
    Case c = Make("script", "a folder as the script", Headless(10, {"--script", "{dir}"}), {105});
    cs.push_back(c);
    Case d = Make("script", "a missing script", Headless(10, {"--script", "{dir}/none.json"}), {105});
    cs.push_back(d);
  }
  return cs;
}

std::vector<Case> FontCases() {
  std::vector<Case> cs;
  const std::string font = "fonts/Comfortaa-Bold.ttf";
  const std::string original = ReadFile(gOpt.contentSource / font);
  // Damages the font in the case's copy and renders one early picture with it. These cases draw,
  // so they run with gl set.
  auto fontCase = [&](std::string name, std::function<void(std::string&)> damage, std::set<int> expect) {
    Case c = Make(
        "font", name,
        WithContent({"--showcase", "--screenshot", "{dir}/shot.png", "--at", "0.1", "--data-dir", "{data}", "--quiet"}),
        expect);
    c.copyContent = true;
    c.gl = true;
    c.prepare = [font, damage](Env& e) {
      std::string t = ReadFile(e.content / font);
      damage(t);
      WriteFile(e.content / font, t);
      return std::string();
    };
    c.check = [](Env&, const Result& r) {
      // Only a refusal has to name the font. With exit code 0 the damaged font was still usable
      // and there is nothing to look for.
      if (r.exitCode == 2 && !Contains(r.output, "Comfortaa-Bold.ttf"))
        return std::string("the error does not name the font");
      return std::string();
    };
    cs.push_back(c);
  };
  fontCase("the font as shipped", [](std::string&) {}, {0});
  fontCase("empty", [](std::string& t) { t.clear(); }, {2});
  fontCase("a JSON file instead", [](std::string& t) { t = "{\"font\": true}"; }, {2});
  // The fractions run from almost nothing to almost everything, so the cut falls into the
  // directory as well as into the table data.
  for (double cut : {0.001, 0.01, 0.1, 0.3, 0.5, 0.8, 0.99})
    fontCase("cut at " + std::to_string(int(cut * 1000) / 10.0).substr(0, 4) + "%",
             [cut](std::string& t) { t.resize(static_cast<size_t>(t.size() * cut)); }, {2});
  fontCase("table directory zeroed",
           [](std::string& t) {
             // Bytes 4 and 5 of a TrueType file hold the number of tables, high byte first. The
             // directory starts at byte 12 with 16 bytes per table, so 15 tables would clear bytes
             // 12 to 251.
             const size_t tables = (static_cast<unsigned char>(t[4]) << 8) | static_cast<unsigned char>(t[5]);
             std::fill(t.begin() + 12, t.begin() + static_cast<std::ptrdiff_t>(12 + 16 * tables), '\0');
           },
           {2});
  fontCase("table offsets far away",
           [](std::string& t) {
             // Byte 8 of a directory entry is the high byte of the table's offset; 0x7f there
             // points about 2 GB into the file. At most the first 8 entries are changed.
             for (size_t rec = 12; rec + 16 <= 12 + 16 * 8 && rec + 16 <= t.size(); rec += 16) t[rec + 8] = '\x7f';
           },
           {2});
  // Random damage anywhere: either the font is still usable, or the run stops with a content error.
  for (unsigned seed = 1; seed <= 16; ++seed)
    fontCase("random bytes changed (seed " + std::to_string(seed) + ")",
             [seed](std::string& t) {
               // The case name carries the seed, and the same seed changes the same bytes, so a
               // failure can be repeated with --filter.
               std::mt19937 rng(seed);
               // Between 1 and 64 bytes are changed; the same place may be hit twice.
               const int n = 1 + static_cast<int>(rng() % 64);
               // Half the seeds hit the first 4 KB (directory and small tables), the rest anywhere.
               const size_t span = seed % 2 ? std::min<size_t>(4096, t.size()) : t.size();
               for (int i = 0; i < n; ++i) t[rng() % span] = static_cast<char>(rng());
             },
             {0, 2});
  (void)original;
  return cs;
}

std::vector<Case> FlagCases() {
  std::vector<Case> cs;
  // The table tells kinds of refusal apart by code: 105 for a value that is not allowed, 108 for
  // flags that exclude each other, 109 for an unknown flag, and 3 for output that cannot be
  // produced.
  auto flag = [&](std::string name, std::vector<std::string> args, int expect, bool gl = false) {
    Case c = Make("flags", name, args, {expect});
    c.gl = gl;
    cs.push_back(c);
  };
  flag("--at 1e30", {"--showcase", "--screenshot", "{dir}/s.png", "--at", "1e30", "--data-dir", "{data}"}, 105);
  flag("--at nan", {"--showcase", "--screenshot", "{dir}/s.png", "--at", "nan", "--data-dir", "{data}"}, 105);
  flag("--at inf", {"--showcase", "--screenshot", "{dir}/s.png", "--at", "inf", "--data-dir", "{data}"}, 105);
  flag("--at -1", {"--showcase", "--screenshot", "{dir}/s.png", "--at", "-1", "--data-dir", "{data}"}, 105);
  flag("--seed -1", Headless(10, {"--seed", "-1"}), 105);
  flag("--seed 1e30", Headless(10, {"--seed", "1e30"}), 104);
  flag("--frames -2", {"--headless", "--frames", "-2", "--data-dir", "{data}"}, 105);
  flag("--matches 0", Headless(10, {"--matches", "0"}), 105);
  flag("--level 0", Headless(10, {"--level", "0"}), 105);
  flag("--level 1e9", Headless(10, {"--level", "1000000000"}), 105);
  flag("--tutorial --level 3", Headless(10, {"--tutorial", "--level", "3"}), 108);
  flag("--tutorial --arena", Headless(10, {"--tutorial", "--arena"}), 108);
  flag("--window 0x0", Headless(10, {"--window", "0x0"}), 105);
  flag("--content of a missing folder", Headless(10, {"--content", "{dir}/none"}), 105);
  flag("an unknown flag", Headless(10, {"--teleport"}), 109);
  // /dev/full opens normally and fails on writing as a full disk does, so this reaches the write
  // error and not the one for opening.
  flag("--screenshot to /dev/full", {"--showcase", "--screenshot", "/dev/full", "--at", "0.1", "--data-dir", "{data}"},
       3, true);
  flag("--screenshot into a missing folder",
       {"--showcase", "--screenshot", "{dir}/none/s.png", "--at", "0.1", "--data-dir", "{data}"}, 3, true);
  // Three frames end long before the 5 s mark, so the picture is never taken, and that must not
  // pass as success.
  flag("--screenshot later than the last frame",
       {"--showcase", "--screenshot", "{dir}/s.png", "--at", "5", "--frames", "3", "--data-dir", "{data}"}, 3, true);
  flag("--screenshot with --headless", Headless(10, {"--screenshot", "{dir}/s.png"}), 3);
  flag("--trace to /dev/full", Headless(120, {"--trace", "/dev/full"}), 3);
  flag("--trace into a missing folder", Headless(120, {"--trace", "{dir}/none/t.jsonl"}), 3);
  // /dev/null is not a folder, so nothing can be created below it. The seeded store lies in the
  // case folder and is not used by this run.
  flag("--data-dir under a file", {"--headless", "--frames", "5", "--data-dir", "/dev/null/x"}, 1);
  flag("a plain headless run", Headless(300, {"--start"}), 0);
  {
    Case c = Make("flags", "--screenshot of the showcase",
                  {"--showcase", "--screenshot", "{dir}/s.png", "--at", "0.5", "--data-dir", "{data}"}, {0});
    c.gl = true;
    c.check = [](Env& e, const Result&) {
      // Judged by size alone; what the picture shows is not looked at.
      return fs::file_size(e.dir / "s.png") > 1000 ? "" : "no picture was written";
    };
    cs.push_back(c);
  }
  return cs;
}

// ------------------------------------------------------------------------------------------------ running

enum class Outcome { Fine, ClearError, Skipped, Crash, Hang, Sanitizer, WrongCode, LostProgress, WrongCheck };

// Capitals mark the outcomes that make the whole run fail, so they stand out in the log; the
// lower-case ones are accepted.
const char* OutcomeName(Outcome o) {
  switch (o) {
    case Outcome::Fine:
      return "fine";
    case Outcome::ClearError:
      return "clear error";
    case Outcome::Skipped:
      return "skipped";
    case Outcome::Crash:
      return "CRASH";
    case Outcome::Hang:
      return "HANG";
    case Outcome::Sanitizer:
      return "SANITIZER";
    case Outcome::WrongCode:
      return "WRONG EXIT CODE";
    case Outcome::LostProgress:
      return "LOST PROGRESS";
    case Outcome::WrongCheck:
      return "WRONG OUTCOME";
  }
  return "?";
}

struct Report {
  Outcome outcome;
  std::string detail;
  Result result;
};

// Takes one case from an empty folder to a verdict. The folder is named after the index, so cases
// on different threads never share files.
Report RunCase(Case& c, int index) {
  Env e;
  e.dir = gOpt.work / ("case" + std::to_string(index));
  // With a --work folder used before, an earlier run may have left files here that would change
  // the outcome.
  fs::remove_all(e.dir);
  fs::create_directories(e.dir);
  e.data = e.dir / "data";
  e.content = e.dir / "content";
  if (c.copyContent) fs::copy(gOpt.contentSource, e.content, fs::copy_options::recursive);
  if (c.seedStore && !SeedStore(e.data / "prefs.db")) return {Outcome::WrongCheck, "cannot seed the store", {}};
  std::string prep = c.prepare ? c.prepare(e) : "";
  auto unmount = [&] {
    // MNT_DETACH takes the mount out of the tree even when something still has a file open on it.
    // This has to happen before the folder is deleted.
    if (!e.mountPoint.empty()) umount2(e.mountPoint.c_str(), MNT_DETACH);
  };
  if (prep.rfind("skip:", 0) == 0) {
    unmount();
    // Cuts off the 6 characters of "skip: " and keeps the reason.
    return {Outcome::Skipped, prep.substr(6), {}};
  }
  if (!prep.empty()) {
    unmount();
    return {Outcome::WrongCheck, "preparing: " + prep, {}};
  }
  // Read after prepare, so what the case did to the store on purpose is part of the starting
  // point, and e.data is already the folder prepare chose.
  const auto before = ReadInts(e.data / "prefs.db");
  Result r = c.run ? c.run(e, c.args) : RunProgram(e, c.args, c.timeLimit, c.gl);
  Report rep{Outcome::Fine, "", r};
  // Called here because the check may need files on the mount, but its answer counts last: a hang,
  // a crash or a wrong code says more.
  std::string extra = c.check ? c.check(e, r) : "";
  const auto after = ReadInts(e.data / "prefs.db");
  unmount();
  // The time limit is looked at before the signal, since a killed run also carries SIGKILL and
  // would be called a crash.
  if (r.timedOut) return {Outcome::Hang, "still running after " + std::to_string(int(c.timeLimit)) + " s", r};
  if (r.signal) return {Outcome::Crash, std::string("signal ") + strsignal(r.signal), r};
  if (SanitizerReport(r.output)) return {Outcome::Sanitizer, "a sanitizer report", r};
  if (!c.expect.count(r.exitCode)) {
    std::string want;
    for (int x : c.expect) want += (want.empty() ? "" : " or ") + std::to_string(x);
    return {Outcome::WrongCode, "exit code " + std::to_string(r.exitCode) + ", expected " + want, r};
  }
  if (!before.empty() && !c.notProgress.count("*")) {
    for (auto& [k, v] : kProgress) {
      // A key that was not readable as an int before the run gives nothing to compare with, so it
      // is passed over.
      if (c.notProgress.count(k) || !before.count(k)) continue;
      auto it = after.find(k);
      // Equal or higher is fine, as the run may play matches. A counter of 14 that is 13 or gone
      // afterwards is lost progress.
      if (it == after.end() || it->second < before.at(k))
        return {Outcome::LostProgress,
                k + " went from " + std::to_string(before.at(k)) + " to " +
                    (it == after.end() ? std::string("nothing") : std::to_string(it->second)),
                r};
    }
  }
  if (!extra.empty()) return {Outcome::WrongCheck, extra, r};
  // The code is one the case expects at this point, so anything but 0 is a refusal that was
  // wanted.
  rep.outcome = r.exitCode == 0 ? Outcome::Fine : Outcome::ClearError;
  // Reached only by cases that passed; the folder of a failed one stays for a look until main
  // deletes a work folder it made itself.
  if (!gOpt.keep) fs::remove_all(e.dir);
  return rep;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Steps over the value it takes. A flag at the very end gets an empty string, which --jobs
    // turns into 1.
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--program")
      gOpt.program = next();
    else if (a == "--content")
      gOpt.contentSource = next();
    else if (a == "--work")
      gOpt.work = next();
    else if (a == "--jobs")
      gOpt.jobs = std::max(1, std::atoi(next().c_str()));
    else if (a == "--filter")
      gOpt.filter = next();
    else if (a == "--keep")
      gOpt.keep = true;
    else if (a == "--list")
      gOpt.list = true;
    else {
      std::fprintf(
          stderr,
          "usage: %s --program PLUMBO [--content DIR] [--work DIR] [--jobs N] [--filter TEXT] [--keep] [--list]\n",
          argv[0]);
      return 64;
    }
  }
  if (gOpt.program.empty() || !fs::exists(gOpt.program)) {
    std::fprintf(stderr, "fault injection: no program to test (--program %s)\n", gOpt.program.c_str());
    return 64;
  }
  // The child changes into the case folder before execve, so a relative path would no longer lead
  // to the program.
  gOpt.program = fs::absolute(gOpt.program).string();
  if (gOpt.contentSource.empty()) gOpt.contentSource = fs::path(PLUMBO_SOURCE_DIR) / "content";
  gOpt.contentSource = fs::absolute(gOpt.contentSource);
  bool ownWork = gOpt.work.empty();
  if (ownWork) {
    std::string tmpl = (fs::temp_directory_path() / "plumbo-faults-XXXXXX").string();
    // mkdtemp writes the final name over the X's, so tmpl holds the folder's real path afterwards.
    if (!mkdtemp(tmpl.data())) return 70;
    gOpt.work = tmpl;
  }
  gOpt.work = fs::absolute(gOpt.work);

  std::vector<Case> cases;
  // The tables read gOpt.contentSource, so they are built only after it is set. The filter is
  // matched against "group: name", so "store: " picks a whole group.
  for (auto group : {StoreCases(), ContentCases(), SettingsCases(), ScriptCases(), FontCases(), FlagCases()})
    for (auto& c : group)
      if (gOpt.filter.empty() || (c.group + ": " + c.name).find(gOpt.filter) != std::string::npos) cases.push_back(c);
  if (gOpt.list) {
    for (auto& c : cases) std::printf("%s: %s\n", c.group.c_str(), c.name.c_str());
    return 0;
  }

  // Full size from the start, so each worker writes only to its own slot and the vector never
  // moves while threads use it.
  std::vector<Report> reports(cases.size());
  std::atomic<size_t> next{0};
  std::mutex printing;
  auto worker = [&] {
    // The atomic counter hands out each index once; a worker that finishes early takes the next
    // case, and all stop when the indices run out.
    for (size_t i; (i = next++) < cases.size();) {
      reports[i] = RunCase(cases[i], static_cast<int>(i));
      // Taken after the case has run, so cases run side by side while the lines about one case
      // stay together.
      std::lock_guard<std::mutex> lock(printing);
      const Report& r = reports[i];
      std::printf("%-15s %s: %s (exit %d, %.2f s)%s%s\n", OutcomeName(r.outcome), cases[i].group.c_str(),
                  cases[i].name.c_str(), r.result.exitCode, r.result.seconds, r.detail.empty() ? "" : ": ",
                  r.detail.c_str());
      const bool bad = r.outcome != Outcome::Fine && r.outcome != Outcome::ClearError && r.outcome != Outcome::Skipped;
      if (bad) {
        std::string out = r.result.output;
        // Keeps the last 3000 characters, since an error that ends a run stands at the end of its
        // output.
        if (out.size() > 3000) out = "..." + out.substr(out.size() - 3000);
        std::printf("    ---- output ----\n%s\n    ----------------\n", out.c_str());
      }
      std::fflush(stdout);
    }
  };
  const auto start = Clock::now();
  std::vector<std::thread> pool;
  for (int j = 0; j < gOpt.jobs; ++j) pool.emplace_back(worker);
  for (auto& t : pool) t.join();

  std::map<Outcome, int> counts;
  for (auto& r : reports) ++counts[r.outcome];
  std::printf("\nfault injection: %zu cases in %.0f s:", cases.size(),
              std::chrono::duration<double>(Clock::now() - start).count());
  for (auto& [o, n] : counts) std::printf(" %d %s,", n, OutcomeName(o));
  std::printf("\n");
  int bad = 0;
  for (auto& [o, n] : counts)
    if (o != Outcome::Fine && o != Outcome::ClearError && o != Outcome::Skipped) bad += n;
  // Asking for an outcome that never came up adds it with 0. That is harmless here because the
  // list above has already been printed.
  std::printf("crashes %d, hangs %d, sanitizer reports %d, lost progress %d, wrong exit codes %d, wrong outcomes %d\n",
              counts[Outcome::Crash], counts[Outcome::Hang], counts[Outcome::Sanitizer], counts[Outcome::LostProgress],
              counts[Outcome::WrongCode], counts[Outcome::WrongCheck]);
  if (ownWork && !gOpt.keep) fs::remove_all(gOpt.work);
  // Skipped cases do not count against the run, so it can pass without the rights to mount.
  return bad == 0 ? 0 : 1;
}
