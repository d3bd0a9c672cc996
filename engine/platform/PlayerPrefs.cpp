#include "engine/platform/PlayerPrefs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <unordered_map>
#include <variant>

#include "engine/core/Log.h"

// Durability: the store runs in WAL mode with synchronous=NORMAL and autocommits every set. A committed
// transaction is in the WAL file (the OS page cache) before the set returns, so the death of the
// process at any moment, kill -9 included, loses nothing that was set; only a power cut or kernel crash
// can drop the last few commits, and even then the database stays consistent. FULL would fsync on
// every set (milliseconds each on phone storage) for protection the game does not need per write;
// Save() gives that protection on request by running a checkpoint, which syncs the WAL and the database.
//
// Failures: a set never waits for the file (busy time-out 0 on the main thread). When the file cannot take a
// set (locked by another writer, disk full, I/O error, read-only), the set is kept in memory and written by a
// later try (Tick, Save, the next set); the store is never moved aside for such a failure, only when it is truly
// damaged. One copy of the program writes a store at a time (a lock file beside it); a second copy reads it.

namespace eng {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using Value = std::variant<int, float, std::string>;

struct Entry {
  PlayerPrefs::Type type;
  Value value;
};

constexpr auto kRetryInterval = std::chrono::milliseconds(1000);
constexpr int kOpenBusyMs = 200;  // at open only: a frame never waits for the file

const char* TypeName(PlayerPrefs::Type t) {
  switch (t) {
    case PlayerPrefs::Type::Int:
      return "int";
    case PlayerPrefs::Type::Float:
      return "float";
    case PlayerPrefs::Type::String:
      return "string";
  }
  return "string";
}

std::optional<PlayerPrefs::Type> TypeFromName(const std::string& s) {
  if (s == "int") return PlayerPrefs::Type::Int;
  if (s == "float") return PlayerPrefs::Type::Float;
  if (s == "string") return PlayerPrefs::Type::String;
  return std::nullopt;
}

using Cache = std::unordered_map<std::string, Entry>;

/// The open store: connection, prepared statements and a cache of every entry (reads never hit disk).
struct Store {
  sqlite3* db = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* remove = nullptr;
  sqlite3_stmt* removeAll = nullptr;
  std::string path;
  PlayerPrefs::Mode mode = PlayerPrefs::Mode::Closed;
  bool loaded = false;  // the cache holds the stored values
  Cache cache;
  // Sets that the file did not take yet: a value, or nullopt for a deletion; `pendingClear` deletes everything
  // first.
  std::map<std::string, std::optional<Entry>> pending;
  bool pendingClear = false;
  Clock::time_point lastTry{};
  int lockFd = -1;
  std::map<int, std::function<void(const std::string&, PlayerPrefs::Type, const std::string&)>> listeners;
  int nextListener = 1;

  void CloseDb() {
    for (sqlite3_stmt** s : {&upsert, &remove, &removeAll}) {
      sqlite3_finalize(*s);
      *s = nullptr;
    }
    if (db) sqlite3_close_v2(db);
    db = nullptr;
  }
  void Unlock() {
    if (lockFd >= 0) close(lockFd);  // closing the descriptor drops the lock
    lockFd = -1;
  }
  bool hasPending() const { return pendingClear || !pending.empty(); }
};

Store& S() {
  static Store s;
  return s;
}

std::string DbError(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

bool Exec(sqlite3* db, const char* sql, std::string& err) {
  char* msg = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
  if (rc != SQLITE_OK) {
    err = msg ? msg : sqlite3_errstr(rc);
    sqlite3_free(msg);
    return false;
  }
  return true;
}

/// True for result codes that say the file itself is damaged (as opposed to unreachable for now).
bool IsDamage(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

const char* StorageClassName(int t) {
  switch (t) {
    case SQLITE_INTEGER:
      return "an integer";
    case SQLITE_FLOAT:
      return "a real number";
    case SQLITE_TEXT:
      return "text";
    case SQLITE_BLOB:
      return "a blob";
    default:
      return "nothing (NULL)";
  }
}

/// The value of column `col` read as `type`, within that type's range; nullopt for a value this program could
/// not have written under the tag.
std::optional<Value> ReadValue(sqlite3_stmt* st, int col, PlayerPrefs::Type type) {
  const int stored = sqlite3_column_type(st, col);
  switch (type) {
    case PlayerPrefs::Type::Int: {
      if (stored != SQLITE_INTEGER) return std::nullopt;
      const sqlite3_int64 v = sqlite3_column_int64(st, col);
      if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
      return Value(static_cast<int>(v));
    }
    case PlayerPrefs::Type::Float: {
      if (stored != SQLITE_FLOAT && stored != SQLITE_INTEGER) return std::nullopt;
      const double d = sqlite3_column_double(st, col);
      if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return std::nullopt;
      return Value(static_cast<float>(d));
    }
    case PlayerPrefs::Type::String: {
      if (stored != SQLITE_TEXT) return std::nullopt;
      const unsigned char* v = sqlite3_column_text(st, col);
      return Value(
          std::string(v ? reinterpret_cast<const char*>(v) : "", static_cast<size_t>(sqlite3_column_bytes(st, col))));
    }
  }
  return std::nullopt;
}

/// Reads every row of the prefs table into `out`. Rows the program could not have written (no key, an unknown
/// type tag, a value outside its tag's type) are skipped with one warning each. False (with `err`, `code`) when
/// the table cannot be read.
bool LoadRows(sqlite3* db, Cache& out, std::string& err, int& code) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &st, nullptr) != SQLITE_OK) {
    err = DbError(db);
    code = sqlite3_extended_errcode(db);
    return false;
  }
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    if (sqlite3_column_type(st, 0) == SQLITE_NULL) {
      log::Warn("PlayerPrefs: ignored an entry without a key");
      continue;
    }
    const unsigned char* k = sqlite3_column_text(st, 0);
    std::string key(k ? reinterpret_cast<const char*>(k) : "", static_cast<size_t>(sqlite3_column_bytes(st, 0)));
    const unsigned char* tn = sqlite3_column_text(st, 1);
    auto type = TypeFromName(tn ? reinterpret_cast<const char*>(tn) : "");
    if (!type) {
      log::Warn("PlayerPrefs: ignored entry '{}' of unknown type", key);
      continue;
    }
    std::optional<Value> v = ReadValue(st, 2, *type);
    if (!v) {
      log::Warn("PlayerPrefs: entry '{}' holds {} that is no {} value this game writes; it reads as the default", key,
                StorageClassName(sqlite3_column_type(st, 2)), TypeName(*type));
      continue;
    }
    out[key] = Entry{*type, std::move(*v)};
  }
  bool ok = rc == SQLITE_DONE;
  if (!ok) {
    err = DbError(db);
    code = sqlite3_extended_errcode(db);
  }
  sqlite3_finalize(st);
  return ok;
}

/// Runs `PRAGMA quick_check`; true only when it answers a single "ok". `damaged` is set when the check ran and
/// found faults (or the file is no database); an error that kept the check from running leaves it false.
bool QuickCheck(sqlite3* db, std::string& err, int& code, bool& damaged) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr) != SQLITE_OK) {
    err = DbError(db);
    code = sqlite3_extended_errcode(db);
    damaged = IsDamage(code);
    return false;
  }
  bool ok = false;
  int rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) {
    const unsigned char* txt = sqlite3_column_text(st, 0);
    ok = txt && std::string(reinterpret_cast<const char*>(txt)) == "ok";
    if (!ok) {
      err = txt ? reinterpret_cast<const char*>(txt) : "quick_check failed";
      code = SQLITE_CORRUPT;
      damaged = true;
    }
  } else {
    err = DbError(db);
    code = sqlite3_extended_errcode(db);
    damaged = IsDamage(code);
  }
  sqlite3_finalize(st);
  return ok;
}

/// Opens `path` read-write and makes it ready; loads the stored rows into `loadInto` unless it is null. On
/// failure leaves nothing open, explains in `err`, leaves the SQLite result code in `code` and sets `damaged`
/// when the file itself is at fault.
bool TryOpen(Store& s, const std::string& path, Cache* loadInto, std::string& err, int& code, bool& damaged,
             int busyMs = kOpenBusyMs) {
  code = SQLITE_OK;
  damaged = false;
  int rc =
      sqlite3_open_v2(path.c_str(), &s.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    err = DbError(s.db);
    code = s.db ? sqlite3_extended_errcode(s.db) : rc;
    s.CloseDb();
    return false;
  }
  sqlite3_extended_result_codes(s.db, 1);
  sqlite3_busy_timeout(s.db, busyMs);
  bool ok = QuickCheck(s.db, err, code, damaged);
  auto step = [&](bool good) {
    if (!good && code == SQLITE_OK) {
      code = sqlite3_extended_errcode(s.db);
      damaged = IsDamage(code);
    }
    return good;
  };
  ok = ok && step(Exec(s.db, "PRAGMA journal_mode=WAL", err)) && step(Exec(s.db, "PRAGMA synchronous=NORMAL", err)) &&
       step(Exec(s.db, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value)",
                 err));
  auto prep = [&](const char* sql, sqlite3_stmt** out) {
    if (sqlite3_prepare_v3(s.db, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr) == SQLITE_OK) return true;
    err = DbError(s.db);
    code = sqlite3_extended_errcode(s.db);
    // A prefs table of another shape (a column missing) is not something this program made: damaged.
    damaged = IsDamage(code) || (code & 0xff) == SQLITE_ERROR;
    return false;
  };
  ok = ok &&
       prep(
           "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
           "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
           &s.upsert) &&
       prep("DELETE FROM prefs WHERE key = ?1", &s.remove) && prep("DELETE FROM prefs", &s.removeAll);
  if (ok && loadInto) {
    Cache rows;
    ok = LoadRows(s.db, rows, err, code);
    if (!ok) damaged = IsDamage(code) || (code & 0xff) == SQLITE_ERROR;
    if (ok) *loadInto = std::move(rows);
  }
  if (!ok) s.CloseDb();
  if (ok) sqlite3_busy_timeout(s.db, 0);
  return ok;
}

/// "file:" URI of `path` (for the immutable read).
std::string FileUri(const std::string& path) {
  std::string out = "file:";
  for (unsigned char c : fs::absolute(path).string()) {
    if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7f)
      out += fmt::format("%{:02X}", c);
    else
      out += static_cast<char>(c);
  }
  return out;
}

/// Reads the stored rows of `path` without writing anything (no WAL recovery or journal change); false when
/// they cannot be read.
bool ReadStore(const std::string& path, Cache& out, std::string& err) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    err = "no store file";
    return false;
  }
  for (bool immutable : {false, true}) {
    sqlite3* db = nullptr;
    const std::string name = immutable ? FileUri(path) + "?immutable=1" : path;
    int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | (immutable ? SQLITE_OPEN_URI : 0);
    bool ok = sqlite3_open_v2(name.c_str(), &db, flags, nullptr) == SQLITE_OK;
    if (ok) {
      sqlite3_busy_timeout(db, kOpenBusyMs);
      Cache rows;
      int code = SQLITE_OK;
      ok = LoadRows(db, rows, err, code);
      if (ok) out = std::move(rows);
    } else {
      err = DbError(db);
    }
    sqlite3_close_v2(db);
    if (ok) return true;
  }
  return false;
}

/// Takes the one-writer lock beside the store. Returns the descriptor; -1 when another process holds it (its
/// id, when known, in `holder`); -2 when no lock file can be made there (then no lock is kept).
int Lock(const std::string& path, long& holder) {
  const std::string lockPath = path + ".lock";
  int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) fd = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -2;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    char buf[32] = {};
    holder = pread(fd, buf, sizeof buf - 1, 0) > 0 ? std::strtol(buf, nullptr, 10) : 0;
    close(fd);
    return held ? -1 : -2;
  }
  const std::string pid = std::to_string(static_cast<long>(getpid())) + "\n";
  if (ftruncate(fd, 0) == 0 && pwrite(fd, pid.data(), pid.size(), 0) < 0) {
    // The lock holds without the id in it (a full disk): the id is only for the message.
  }
  return fd;
}

std::string Timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

/// Renames a broken store (and its WAL/shared-memory files) aside; returns the new name or "".
std::string MoveAside(const std::string& path) {
  std::string base = path + ".corrupt-" + Timestamp();
  std::string target = base;
  std::error_code ec;
  for (int n = 1; fs::exists(target, ec) && n < 1000; ++n) target = base + "-" + std::to_string(n);
  fs::rename(path, target, ec);
  if (ec) return "";
  for (const char* suffix : {"-wal", "-shm"}) {
    std::error_code ec2;
    if (fs::exists(path + suffix, ec2)) fs::rename(path + suffix, target + suffix, ec2);
  }
  return target;
}

std::string ToText(const Value& v) {
  if (auto* i = std::get_if<int>(&v)) return std::to_string(*i);
  if (auto* f = std::get_if<float>(&v)) return fmt::format("{}", *f);
  return std::get<std::string>(v);
}

/// Runs one prepared statement (upsert when `e` holds a value, else delete of `key`); the SQLite result.
int Apply(Store& s, const std::string& key, const std::optional<Entry>& e) {
  sqlite3_stmt* st = e ? s.upsert : s.remove;
  sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  if (e) {
    sqlite3_bind_text(st, 2, TypeName(e->type), -1, SQLITE_STATIC);
    if (auto* i = std::get_if<int>(&e->value))
      sqlite3_bind_int(st, 3, *i);
    else if (auto* f = std::get_if<float>(&e->value))
      sqlite3_bind_double(st, 3, static_cast<double>(*f));
    else {
      auto& str = std::get<std::string>(e->value);
      sqlite3_bind_text(st, 3, str.data(), static_cast<int>(str.size()), SQLITE_TRANSIENT);
    }
  }
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  return rc;
}

/// The file stopped taking sets: keep this one and the ones after it, and say so once.
void StartRetrying(Store& s, const std::string& why) {
  if (s.mode != PlayerPrefs::Mode::Retrying)
    log::Error("PlayerPrefs: cannot write to {} ({}); changes are kept in memory and written when it can be", s.path,
               why);
  s.mode = PlayerPrefs::Mode::Retrying;
  s.lastTry = Clock::now();
}

/// Writes every kept set in one transaction; true when none is left.
bool FlushPending(Store& s, std::string& err) {
  if (!s.hasPending()) return true;
  if (!Exec(s.db, "BEGIN IMMEDIATE", err)) return false;
  bool ok = true;
  if (s.pendingClear) {
    ok = sqlite3_step(s.removeAll) == SQLITE_DONE;
    sqlite3_reset(s.removeAll);
  }
  for (auto it = s.pending.begin(); ok && it != s.pending.end(); ++it)
    ok = Apply(s, it->first, it->second) == SQLITE_DONE;
  if (ok) ok = Exec(s.db, "COMMIT", err);
  if (!ok) {
    if (err.empty()) err = DbError(s.db);
    std::string ignored;
    Exec(s.db, "ROLLBACK", ignored);
    return false;
  }
  s.pending.clear();
  s.pendingClear = false;
  return true;
}

/// One more try to write the kept sets (at most once per retry interval unless `force`).
void Retry(Store& s, bool force) {
  if (s.mode != PlayerPrefs::Mode::Retrying) return;
  const Clock::time_point now = Clock::now();
  if (!force && now - s.lastTry < kRetryInterval) return;
  s.lastTry = now;
  std::string err;
  if (!s.db) {
    int code = SQLITE_OK;
    bool damaged = false;
    // No waiting here: this runs between frames.
    if (!TryOpen(s, s.path, nullptr, err, code, damaged, 0)) return;
  }
  const size_t count = s.pending.size() + (s.pendingClear ? 1 : 0);
  if (!FlushPending(s, err)) return;
  s.mode = PlayerPrefs::Mode::Disk;
  s.loaded = true;
  log::Info("PlayerPrefs: {} takes writes again; wrote {} kept change{}", s.path, count, count == 1 ? "" : "s");
}

void Notify(Store& s, const std::string& key, PlayerPrefs::Type type, const Value& value) {
  if (s.listeners.empty()) return;
  std::string text = ToText(value);
  auto listeners = s.listeners;  // a listener may add or remove listeners
  for (auto& [id, fn] : listeners) fn(key, type, text);
}

/// Sends one set or deletion towards the file, as the mode allows.
void Persist(Store& s, const std::string& key, std::optional<Entry> e) {
  if (s.mode == PlayerPrefs::Mode::Disk) {
    const int rc = Apply(s, key, e);
    if (rc == SQLITE_DONE) return;
    s.pending[key] = std::move(e);
    StartRetrying(s, DbError(s.db));
    return;
  }
  if (s.mode == PlayerPrefs::Mode::Retrying) {
    s.pending[key] = std::move(e);
    Retry(s, false);
  }
  // Closed, ReadOnly, Memory: the value lives in memory only.
}

void Write(const std::string& key, PlayerPrefs::Type type, Value value) {
  Store& s = S();
  Entry e{type, value};
  s.cache[key] = e;
  Persist(s, key, std::move(e));
  Notify(s, key, type, value);
}

const Entry* Find(const std::string& key, PlayerPrefs::Type type) {
  auto& c = S().cache;
  auto it = c.find(key);
  return it != c.end() && it->second.type == type ? &it->second : nullptr;
}

}  // namespace

bool PlayerPrefs::Open(const std::string& path) {
  Close();
  Store& s = S();
  s.path = path;
  std::error_code ec;
  fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);

  long holder = 0;
  const int lock = Lock(path, holder);
  if (lock == -1) {
    // Another copy of the program writes this store: writing from two caches would lose the other's progress.
    std::string err;
    s.loaded = ReadStore(path, s.cache, err);
    s.mode = s.loaded ? Mode::ReadOnly : Mode::Memory;
    log::Warn(
        "PlayerPrefs: {} is in use by another copy of the game{}; this copy only reads it, and what it changes is "
        "not saved",
        path, holder > 0 ? fmt::format(" (process {})", holder) : std::string());
    return s.loaded;
  }
  s.lockFd = lock;

  std::string err;
  int code = SQLITE_OK;
  bool damaged = false;
  if (TryOpen(s, path, &s.cache, err, code, damaged)) {
    s.mode = Mode::Disk;
    s.loaded = true;
    log::Info("PlayerPrefs: opened {} ({} entries)", path, s.cache.size());
    return true;
  }
  if (!damaged) {
    // The file may be sound (full disk, I/O error, permissions, read-only, locked): keep it, read what can be
    // read, and write later. Without its values, nothing is written back (stale values would lower progress).
    std::string readErr;
    const bool exists = fs::exists(path, ec);
    s.loaded = ReadStore(path, s.cache, readErr);
    if (s.loaded || !exists) {
      s.mode = Mode::Retrying;
      s.lastTry = Clock::now();
      log::Error(
          "PlayerPrefs: cannot open {} for writing ({}); kept it as it is{}, and changes wait in memory to be "
          "written when it can be",
          path, err, s.loaded ? fmt::format(", read its {} entries", s.cache.size()) : std::string());
    } else {
      s.mode = Mode::Memory;
      log::Error("PlayerPrefs: cannot read {} ({}); left it untouched, and preferences live in memory only", path, err);
    }
    return s.loaded;
  }
  std::string aside = MoveAside(path);
  if (aside.empty()) {
    s.mode = Mode::Memory;
    log::Error("PlayerPrefs: cannot open {} ({}) and cannot move it aside; preferences live in memory only", path, err);
    return false;
  }
  log::Error("PlayerPrefs: {} is unreadable or corrupt ({}); moved it to {} and started a fresh store", path, err,
             aside);
  std::string err2;
  if (TryOpen(s, path, &s.cache, err2, code, damaged)) {
    s.mode = Mode::Disk;
    s.loaded = true;
    return true;
  }
  s.mode = Mode::Retrying;
  s.lastTry = Clock::now();
  log::Error("PlayerPrefs: cannot create a fresh store at {} ({}); preferences wait in memory", path, err2);
  return false;
}

void PlayerPrefs::Close() {
  Store& s = S();
  if (s.mode == Mode::Retrying && s.hasPending()) {
    Retry(s, true);
    if (s.hasPending())
      log::Error("PlayerPrefs: {} change{} could not be written to {}", s.pending.size() + (s.pendingClear ? 1 : 0),
                 s.pending.size() == 1 && !s.pendingClear ? "" : "s", s.path);
  }
  s.CloseDb();
  s.Unlock();
  s.mode = Mode::Closed;
  s.loaded = false;
  s.pending.clear();
  s.pendingClear = false;
  s.cache.clear();
}

bool PlayerPrefs::isOpen() { return S().loaded || S().mode == Mode::Disk; }
PlayerPrefs::Mode PlayerPrefs::mode() { return S().mode; }
const std::string& PlayerPrefs::path() { return S().path; }
size_t PlayerPrefs::pendingWrites() { return S().pending.size() + (S().pendingClear ? 1 : 0); }
void PlayerPrefs::Tick() { Retry(S(), false); }

bool PlayerPrefs::HasKey(const std::string& key) { return S().cache.count(key) > 0; }

int PlayerPrefs::GetInt(const std::string& key, int defaultValue) {
  const Entry* e = Find(key, Type::Int);
  return e ? std::get<int>(e->value) : defaultValue;
}

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) {
  const Entry* e = Find(key, Type::Float);
  return e ? std::get<float>(e->value) : defaultValue;
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
  const Entry* e = Find(key, Type::String);
  return e ? std::get<std::string>(e->value) : defaultValue;
}

void PlayerPrefs::SetInt(const std::string& key, int value) { Write(key, Type::Int, value); }
void PlayerPrefs::SetFloat(const std::string& key, float value) { Write(key, Type::Float, value); }
void PlayerPrefs::SetString(const std::string& key, const std::string& value) { Write(key, Type::String, value); }

int PlayerPrefs::AddInt(const std::string& key, int delta) {
  const long long sum = static_cast<long long>(GetInt(key, 0)) + delta;
  const int clamped =
      static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  SetInt(key, clamped);
  return clamped;
}

void PlayerPrefs::DeleteKey(const std::string& key) {
  Store& s = S();
  s.cache.erase(key);
  Persist(s, key, std::nullopt);
}

void PlayerPrefs::DeleteAll() {
  Store& s = S();
  s.cache.clear();
  if (s.mode == Mode::Disk) {
    const int rc = sqlite3_step(s.removeAll);
    sqlite3_reset(s.removeAll);
    if (rc == SQLITE_DONE) return;
    s.pending.clear();
    s.pendingClear = true;
    StartRetrying(s, DbError(s.db));
  } else if (s.mode == Mode::Retrying) {
    s.pending.clear();
    s.pendingClear = true;
    Retry(s, false);
  }
}

void PlayerPrefs::Save() {
  Store& s = S();
  if (s.mode == Mode::Retrying) Retry(s, true);
  if (s.mode != Mode::Disk) return;
  // Every set is already committed; a checkpoint also syncs it to stable storage.
  int rc = sqlite3_wal_checkpoint_v2(s.db, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
  if (rc != SQLITE_OK && rc != SQLITE_BUSY) log::Warn("PlayerPrefs: checkpoint failed: {}", DbError(s.db));
}

int PlayerPrefs::AddWriteListener(std::function<void(const std::string&, Type, const std::string&)> fn) {
  Store& s = S();
  int id = s.nextListener++;
  s.listeners[id] = std::move(fn);
  return id;
}

void PlayerPrefs::RemoveWriteListener(int id) { S().listeners.erase(id); }

}  // namespace eng
