#pragma once
/// Authored JSON content: loading from the content folder and checked access that names the file, the
/// entry's path and the fault in every error.
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace eng {

/// A fault of authored content: "file: path: what is wrong".
class ContentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A read-only view of one JSON value inside a loaded file, with its path for messages.
/// Views stay valid while their ContentFile lives.
class ContentValue {
 public:
  ContentValue(const nlohmann::json* j, std::shared_ptr<const std::string> file, std::string path,
               std::string shown = "")
      : j_(j), file_(std::move(file)), path_(std::move(path)), shown_(shown.empty() ? path_ : std::move(shown)) {}

  const nlohmann::json& json() const { return *j_; }
  /// Location of this value inside its file, e.g. `regular."Speed"` or `stages[2]."name"`.
  const std::string& path() const { return shown_; }
  const std::string& file() const { return *file_; }

  bool isObject() const { return j_->is_object(); }
  bool isArray() const { return j_->is_array(); }
  /// Number of elements (array) or members (object); 0 otherwise.
  size_t size() const;
  bool Has(const std::string& key) const;

  // Members of an object; each throws ContentError when missing or of the wrong type.
  ContentValue Get(const std::string& key) const;
  ContentValue Object(const std::string& key) const;
  ContentValue Array(const std::string& key) const;
  float Float(const std::string& key) const;
  float Float(const std::string& key, float min, float max) const;
  int Int(const std::string& key) const;
  int Int(const std::string& key, int min, int max) const;
  bool Bool(const std::string& key) const;
  std::string String(const std::string& key) const;
  // Optional members: the fallback when absent, an error when present with the wrong type.
  float FloatOr(const std::string& key, float fallback) const;
  int IntOr(const std::string& key, int fallback) const;
  bool BoolOr(const std::string& key, bool fallback) const;
  std::string StringOr(const std::string& key, const std::string& fallback) const;

  // Elements of an array.
  ContentValue At(size_t index) const;
  /// Every element of an array (throws when this is not an array).
  std::vector<ContentValue> Elements() const;
  /// Member names of an object (sorted).
  std::vector<std::string> Keys() const;

  // This value itself.
  float AsFloat() const;
  float AsFloat(float min, float max) const;
  int AsInt() const;
  int AsInt(int min, int max) const;
  bool AsBool() const;
  std::string AsString() const;

  /// Throws a ContentError about this value: "file: path: what".
  [[noreturn]] void Fail(const std::string& what) const;

 private:
  ContentValue Child(const std::string& key) const;
  [[noreturn]] void FailKey(const std::string& key, const std::string& what) const;
  std::string KeyPath(const std::string& key) const;

  const nlohmann::json* j_;
  std::shared_ptr<const std::string> file_;
  std::string path_;   // containers bare where they can be: regular.Speed
  std::string shown_;  // the same with the last key quoted: regular."Speed"
};

/// One loaded content file.
class ContentFile {
 public:
  ContentFile(std::string name, nlohmann::json doc);
  const std::string& name() const { return *name_; }
  ContentValue root() const { return ContentValue(doc_.get(), name_, ""); }

 private:
  std::shared_ptr<const std::string> name_;
  std::shared_ptr<const nlohmann::json> doc_;
};

/// Finds and loads content files.
class Content {
 public:
  /// Loads `name` (relative to the content folder); throws ContentError when unreadable or malformed, when a
  /// number does not fit any number type, when an object gives one key twice, or when `name` leaves the folder.
  static ContentFile Load(const std::string& name);
  /// Parses `text` as the file `name` (for in-memory content and tests).
  static ContentFile Parse(const std::string& name, const std::string& text);
  /// The content folder: the override, else "content" beside or above the executable, else the source tree's.
  static std::string Root();
  /// Overrides the content folder (`--content DIR`); empty clears the override.
  static void SetRoot(const std::string& dir);
  /// True when `name` stays inside the content folder: relative, with no ".." part.
  static bool InsideContentFolder(const std::string& name);
  /// Full path of a content file.
  static std::string PathOf(const std::string& name);
};

}  // namespace eng
