#pragma once
/// Keeps what a loader read and checked from a content file, so the next match does not parse and check the same
/// file again. An entry is keyed by the file's full path (the content folder included) and served only while the
/// file still holds the very text it was read from; a file that cannot be read, or whose load failed, is left to
/// the loader each time, so its faults are reported as before.
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "engine/platform/Content.h"

template <class T>
class ContentMemo {
 public:
  /// The value `load(name)` gives for the content file `name`, loaded again only when the file's text changed
  /// since (or the content folder moved).
  template <class Load>
  T Get(const std::string& name, Load&& load) {
    if (!eng::Content::InsideContentFolder(name)) return load(name);
    const std::string path = eng::Content::PathOf(name);
    std::optional<std::string> text = ReadText(path);
    if (!text) return load(name);
    auto it = entries_.find(path);
    if (it != entries_.end() && it->second.text == *text) {
      ++served_;
      return it->second.value;
    }
    // Read before the load: a file changed in between is read again next time.
    T value = load(name);
    entries_.insert_or_assign(path, Entry{std::move(*text), value});
    return value;
  }
  /// Loads answered from an entry.
  size_t served() const { return served_; }

 private:
  static std::optional<std::string> ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(ss).str();
  }
  struct Entry {
    std::string text;
    T value;
  };
  std::map<std::string, Entry> entries_;
  size_t served_ = 0;
};
