#include "engine/platform/PlayerPrefs.h"

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <filesystem>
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

namespace eng {
namespace {

namespace fs = std::filesystem;

using Value = std::variant<int, float, std::string>;

struct Entry {
  PlayerPrefs::Type type;
  Value value;
};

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

/// The open store: connection, prepared statements and a cache of every entry (reads never hit disk).
struct Store {
  sqlite3* db = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* remove = nullptr;
  sqlite3_stmt* removeAll = nullptr;
  std::string path;
  bool open = false;
  std::unordered_map<std::string, Entry> cache;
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

/// Runs `PRAGMA quick_check`; true only when it answers a single "ok".
bool QuickCheck(sqlite3* db, std::string& err) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr) != SQLITE_OK) {
    err = DbError(db);
    return false;
  }
  bool ok = false;
  int rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) {
    const unsigned char* txt = sqlite3_column_text(st, 0);
    ok = txt && std::string(reinterpret_cast<const char*>(txt)) == "ok";
    if (!ok) err = txt ? reinterpret_cast<const char*>(txt) : "quick_check failed";
  } else {
    err = DbError(db);
  }
  sqlite3_finalize(st);
  return ok;
}

/// Opens `path` and makes it ready; on failure leaves nothing open, explains in `err` and leaves the
/// SQLite result code in `code`.
bool TryOpen(Store& s, const std::string& path, std::string& err, int& code) {
  code = SQLITE_OK;
  int rc =
      sqlite3_open_v2(path.c_str(), &s.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    err = DbError(s.db);
    code = rc;
    s.CloseDb();
    return false;
  }
  sqlite3_busy_timeout(s.db, 2000);
  bool ok =
      QuickCheck(s.db, err) && Exec(s.db, "PRAGMA journal_mode=WAL", err) &&
      Exec(s.db, "PRAGMA synchronous=NORMAL", err) &&
      Exec(s.db, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value)", err);
  auto prep = [&](const char* sql, sqlite3_stmt** out) {
    if (sqlite3_prepare_v3(s.db, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr) == SQLITE_OK) return true;
    err = DbError(s.db);
    return false;
  };
  ok = ok &&
       prep(
           "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
           "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
           &s.upsert) &&
       prep("DELETE FROM prefs WHERE key = ?1", &s.remove) && prep("DELETE FROM prefs", &s.removeAll);
  if (ok) {
    // Load every entry into the cache; an unreadable table counts as corrupt.
    sqlite3_stmt* st = nullptr;
    ok = sqlite3_prepare_v2(s.db, "SELECT key, type, value FROM prefs", -1, &st, nullptr) == SQLITE_OK;
    if (!ok) err = DbError(s.db);
    while (ok && (rc = sqlite3_step(st)) == SQLITE_ROW) {
      std::string key(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
      const unsigned char* tn = sqlite3_column_text(st, 1);
      auto type = TypeFromName(tn ? reinterpret_cast<const char*>(tn) : "");
      if (!type) {
        log::Warn("PlayerPrefs: ignored entry '{}' of unknown type", key);
        continue;
      }
      Entry e{*type, 0};
      switch (*type) {
        case PlayerPrefs::Type::Int:
          e.value = sqlite3_column_int(st, 2);
          break;
        case PlayerPrefs::Type::Float:
          e.value = static_cast<float>(sqlite3_column_double(st, 2));
          break;
        case PlayerPrefs::Type::String: {
          const unsigned char* v = sqlite3_column_text(st, 2);
          e.value = std::string(v ? reinterpret_cast<const char*>(v) : "");
          break;
        }
      }
      s.cache[key] = std::move(e);
    }
    if (ok && rc != SQLITE_DONE) {
      ok = false;
      err = DbError(s.db);
    }
    sqlite3_finalize(st);
  }
  if (!ok) {
    code = sqlite3_errcode(s.db);
    s.cache.clear();
    s.CloseDb();
  }
  return ok;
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

void Write(const std::string& key, PlayerPrefs::Type type, Value value) {
  Store& s = S();
  if (s.open && s.upsert) {
    sqlite3_stmt* st = s.upsert;
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, TypeName(type), -1, SQLITE_STATIC);
    if (auto* i = std::get_if<int>(&value))
      sqlite3_bind_int(st, 3, *i);
    else if (auto* f = std::get_if<float>(&value))
      sqlite3_bind_double(st, 3, static_cast<double>(*f));
    else {
      auto& str = std::get<std::string>(value);
      sqlite3_bind_text(st, 3, str.data(), static_cast<int>(str.size()), SQLITE_TRANSIENT);
    }
    if (sqlite3_step(st) != SQLITE_DONE) log::Error("PlayerPrefs: writing '{}' failed: {}", key, DbError(s.db));
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
  }
  std::string text = ToText(value);
  s.cache[key] = Entry{type, std::move(value)};
  if (s.listeners.empty()) return;
  auto listeners = s.listeners;  // a listener may add or remove listeners
  for (auto& [id, fn] : listeners) fn(key, type, text);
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
  std::string err;
  int code = SQLITE_OK;
  if (TryOpen(s, path, err, code)) {
    s.open = true;
    log::Info("PlayerPrefs: opened {} ({} entries)", path, s.cache.size());
    return true;
  }
  if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
    // Another process holds it (a second copy of the game): the store is fine, so leave it be.
    log::Error("PlayerPrefs: {} is locked by another process ({}); preferences live in memory only", path, err);
    return false;
  }
  std::string aside = MoveAside(path);
  if (aside.empty()) {
    log::Error("PlayerPrefs: cannot open {} ({}) and cannot move it aside; preferences live in memory only", path, err);
    return false;
  }
  log::Error("PlayerPrefs: {} is unreadable or corrupt ({}); moved it to {} and started a fresh store", path, err,
             aside);
  std::string err2;
  if (TryOpen(s, path, err2, code)) {
    s.open = true;
    return true;
  }
  log::Error("PlayerPrefs: cannot create a fresh store at {} ({}); preferences live in memory only", path, err2);
  return false;
}

void PlayerPrefs::Close() {
  Store& s = S();
  s.CloseDb();
  s.open = false;
  s.cache.clear();
}

bool PlayerPrefs::isOpen() { return S().open; }
const std::string& PlayerPrefs::path() { return S().path; }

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

void PlayerPrefs::DeleteKey(const std::string& key) {
  Store& s = S();
  if (s.open && s.remove) {
    sqlite3_bind_text(s.remove, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(s.remove) != SQLITE_DONE) log::Error("PlayerPrefs: deleting '{}' failed: {}", key, DbError(s.db));
    sqlite3_reset(s.remove);
    sqlite3_clear_bindings(s.remove);
  }
  s.cache.erase(key);
}

void PlayerPrefs::DeleteAll() {
  Store& s = S();
  if (s.open && s.removeAll) {
    if (sqlite3_step(s.removeAll) != SQLITE_DONE) log::Error("PlayerPrefs: deleting all failed: {}", DbError(s.db));
    sqlite3_reset(s.removeAll);
  }
  s.cache.clear();
}

void PlayerPrefs::Save() {
  Store& s = S();
  if (!s.open) return;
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
