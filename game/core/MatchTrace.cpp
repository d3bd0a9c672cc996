/*
 * Turns game events into JSON lines that can be compared between runs. Emit first calls the
 * listeners with the raw fields, then builds one masked line and sends it to the in-memory copy,
 * the file or both. All state is static, so the process has one trace at a time. The first write
 * failure is logged and remembered until the next Open.
 */
#include "game/core/MatchTrace.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

bool MatchTrace::Open(const std::string& path) {
  // Closing the previous file comes before the flag is cleared, so its late failure does not count
  // against the new trace.
  Close();
  failed_ = false;
  path_ = path;
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) {
    eng::log::Error("cannot write the trace {}: {}", path, std::strerror(errno));
    failed_ = true;
    return false;
  }
  return true;
}

void MatchTrace::Close() {
  // The handle is cleared before closing, so an error line that is itself traced cannot be written
  // to a closed file.
  std::FILE* f = std::exchange(file_, nullptr);
  if (f && std::fclose(f) != 0 && !failed_) {
    failed_ = true;
    eng::log::Error("cannot write the trace {}: {}", path_, std::strerror(errno));
  }
}

void MatchTrace::SetKeepInMemory(bool keep) {
  keep_ = keep;
  // Clears on every call, so switching on again also starts from an empty copy.
  memory_.clear();
}

namespace {

bool Digits(const std::string& s, size_t at, size_t n) {
  // Also false when fewer than n characters remain, which lets MaskClock probe near the end of the
  // text.
  if (at + n > s.size()) return false;
  for (size_t i = at; i < at + n; ++i)
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

// Masks wall-clock text in every string of a JSON value.
void MaskStrings(nlohmann::ordered_json& v) {
  if (v.is_string()) {
    v = MatchTrace::MaskClock(v.get<std::string>());
  } else if (v.is_structured()) {
    // Descends into arrays and objects; only values are masked, object keys stay as they are.
    for (auto& item : v) MaskStrings(item);
  }
}

}  // namespace

std::string MatchTrace::MaskClock(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    // A match may not start inside a longer number: "120:01" stays unchanged.
    const bool boundary = i == 0 || !std::isdigit(static_cast<unsigned char>(s[i - 1]));
    if (boundary && Digits(s, i, 4) && i + 10 <= s.size() && s[i + 4] == '-' && Digits(s, i + 5, 2) &&
        s[i + 7] == '-' && Digits(s, i + 8, 2) && !Digits(s, i + 10, 1)) {
      out += "<date>";
      i += 10;
      continue;
    }
    if (boundary && Digits(s, i, 2) && i + 5 <= s.size() && s[i + 2] == ':' && Digits(s, i + 3, 2) &&
        !Digits(s, i + 5, 1)) {
      size_t end = i + 5;
      // Seconds are taken only as exactly two digits, and a fraction only after them:
      // "20:01:02.125" becomes "<time>", while "20:01:023" becomes "<time>:023".
      if (end + 3 <= s.size() && s[end] == ':' && Digits(s, end + 1, 2) && !Digits(s, end + 3, 1)) {
        end += 3;
        if (end < s.size() && s[end] == '.' && Digits(s, end + 1, 1)) {
          ++end;
          while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
        }
      }
      out += "<time>";
      i = end;
      continue;
    }
    out += s[i++];
  }
  return out;
}

int MatchTrace::AddListener(std::function<void(const std::string&, const nlohmann::json&)> fn) {
  const int id = nextListener_++;
  listeners_[id] = std::move(fn);
  return id;
}

void MatchTrace::RemoveListener(int id) { listeners_.erase(id); }

void MatchTrace::Emit(const std::string& event, const nlohmann::json& fields) {
  if (!listeners_.empty()) {
    // A copy: a listener may remove itself.
    auto listeners = listeners_;
    // Since the loop walks the copy, a listener removed during this event is still called for it
    // if its turn had not come.
    for (auto& [id, fn] : listeners)
      if (fn) fn(event, fields);
  }
  if (!file_ && !keep_) return;
  // Ordered keys so the same run always gives the same bytes.
  nlohmann::ordered_json line;
  const bool haveEngine = eng::Engine::Current() != nullptr;
  // Rounded to microseconds: the trace must compare equal between identical runs, not carry float noise.
  line["t"] = haveEngine ? std::round(double(eng::Time::time()) * 1e6) / 1e6 : 0.0;
  line["frame"] = haveEngine ? eng::Time::frameCount() : 0;
  line["event"] = event;
  if (fields.is_object())
    for (auto it = fields.begin(); it != fields.end(); ++it) {
      nlohmann::ordered_json value = it.value();
      MaskStrings(value);
      // A field called "t", "frame" or "event" replaces the value set above.
      line[it.key()] = std::move(value);
    }
  // Invalid UTF-8 is replaced instead of making dump throw.
  const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  if (keep_) memory_ += text;
  if (file_) {
    // Flushing each line brings a full disk to light at the event that hit it.
    const bool wrote = std::fwrite(text.data(), 1, text.size(), file_) == text.size() && std::fflush(file_) == 0;
    if (!wrote && !failed_) {
      failed_ = true;  // first: the log line below is traced too
      eng::log::Error("cannot write the trace {}: {}", path_, std::strerror(errno));
    }
  }
}
