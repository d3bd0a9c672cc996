/*
 * Reads JSON content files and hands out checked values, reporting faults as ContentError with the
 * file and the entry at fault. Load vets the name, joins it to the root folder and passes the text
 * to Parse, which feeds parser events to a tracker so that it can name unreadable entries and
 * refuse repeated keys. From there values walk the document: Child steps into objects and At into
 * arrays, each extending the path used in messages. The As methods convert and check ranges, and
 * the keyed getters are Child followed by such a conversion. The root folder is shared by the
 * whole process.
 */
#include "engine/platform/Content.h"

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

namespace eng {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

std::string& RootOverride() {
  static std::string r;
  return r;
}

// Decides whether a key can stand unquoted inside a path: stage_2 can, while "2nd", "a b" and the
// empty key cannot.
bool IsIdentifier(const std::string& k) {
  if (k.empty() || std::isdigit(static_cast<unsigned char>(k[0]))) return false;
  for (char c : k)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// Dumping the key as JSON adds the quotes and also escapes quotes and control characters inside
// it.
std::string Quoted(const std::string& k) { return json(k).dump(); }

std::string Describe(const json& j) {
  switch (j.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return std::string("boolean ") + (j.get<bool>() ? "true" : "false");
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      return "number " + j.dump();
    case json::value_t::string: {
      std::string s = j.dump();
      // Keeps messages short: 37 characters plus the three dots make 40, counting the opening
      // quote that dump added.
      if (s.size() > 40) s = s.substr(0, 37) + "...";
      return "string " + s;
    }
    case json::value_t::array:
      return "an array";
    case json::value_t::object:
      return "an object";
    default:
      return "a value";
  }
}

// Uses the stream's six significant digits, so a float limit of 0.1 widened to double prints as
// 0.1 and not with its rounding tail.
std::string Num(double v) {
  std::ostringstream o;
  o << v;
  return o.str();
}

}  // namespace

// ---------------------------------------------------------------- ContentValue

std::string ContentValue::KeyPath(const std::string& key) const {
  // The entry at fault is always quoted, so names with spaces or dots stay unambiguous.
  return path_.empty() ? Quoted(key) : path_ + "." + Quoted(key);
}

void ContentValue::Fail(const std::string& what) const {
  throw ContentError(*file_ + ": " + (shown_.empty() ? std::string("(top level)") : shown_) + ": " + what);
}

// Blames an entry of this object, which may not exist, whereas Fail blames this value itself.
void ContentValue::FailKey(const std::string& key, const std::string& what) const {
  throw ContentError(*file_ + ": " + KeyPath(key) + ": " + what);
}

// Scalars count as 0 here; the library's own size() would say 1 for a number or a string.
size_t ContentValue::size() const { return j_->is_array() || j_->is_object() ? j_->size() : 0; }

bool ContentValue::Has(const std::string& key) const { return j_->is_object() && j_->contains(key); }

ContentValue ContentValue::Child(const std::string& key) const {
  if (!j_->is_object()) Fail("expected an object, found " + Describe(*j_));
  auto it = j_->find(key);
  if (it == j_->end()) FailKey(key, "missing");
  // Two spellings are kept. For key name under stages[2], the path that deeper entries build on
  // becomes stages[2].name, while messages about this value show stages[2]."name".
  std::string seg = IsIdentifier(key) ? key : Quoted(key);
  return ContentValue(&*it, file_, path_.empty() ? seg : path_ + "." + seg, KeyPath(key));
}

ContentValue ContentValue::Get(const std::string& key) const { return Child(key); }

ContentValue ContentValue::Object(const std::string& key) const {
  ContentValue v = Child(key);
  if (!v.isObject()) FailKey(key, "expected an object, found " + Describe(*v.j_));
  return v;
}

ContentValue ContentValue::Array(const std::string& key) const {
  ContentValue v = Child(key);
  if (!v.isArray()) FailKey(key, "expected an array, found " + Describe(*v.j_));
  return v;
}

float ContentValue::AsFloat() const {
  if (!j_->is_number()) Fail("expected a number, found " + Describe(*j_));
  double d = j_->get<double>();
  // The test is made on the double, before narrowing: 1e39 is a fine double but exceeds the
  // largest float, about 3.4e38.
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) Fail(Num(d) + " does not fit a float");
  return static_cast<float>(d);
}

// Both limits are allowed values. NaN would slip through these comparisons, but the plain AsFloat
// has already refused it.
float ContentValue::AsFloat(float min, float max) const {
  float v = AsFloat();
  if (v < min || v > max) Fail(Num(v) + " is out of range [" + Num(min) + ", " + Num(max) + "]");
  return v;
}

// Accepts whole numbers however they are written: 3 and 3.0 both give 3, while 2.5 fails. Each
// stored number type gets its own range test before the cast, since casting first could change the
// value.
int ContentValue::AsInt() const {
  if (j_->is_number_float()) {
    double d = j_->get<double>();
    if (d != std::floor(d)) Fail("expected an integer, found " + Describe(*j_));
    if (d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
      Fail(Num(d) + " does not fit an integer");
    return static_cast<int>(d);
  }
  // Must come before the signed case: is_number_integer is also true for unsigned values, and one
  // above the int64 range would wrap when read as signed.
  if (j_->is_number_unsigned()) {
    auto u = j_->get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int>::max())) Fail(j_->dump() + " does not fit an integer");
    return static_cast<int>(u);
  }
  if (!j_->is_number_integer()) Fail("expected an integer, found " + Describe(*j_));
  auto i = j_->get<int64_t>();
  if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
    Fail(j_->dump() + " does not fit an integer");
  return static_cast<int>(i);
}

int ContentValue::AsInt(int min, int max) const {
  int v = AsInt();
  if (v < min || v > max)
    Fail(std::to_string(v) + " is out of range [" + std::to_string(min) + ", " + std::to_string(max) + "]");
  return v;
}

bool ContentValue::AsBool() const {
  if (!j_->is_boolean()) Fail("expected true or false, found " + Describe(*j_));
  return j_->get<bool>();
}

std::string ContentValue::AsString() const {
  if (!j_->is_string()) Fail("expected a string, found " + Describe(*j_));
  return j_->get<std::string>();
}

float ContentValue::Float(const std::string& key) const { return Child(key).AsFloat(); }
float ContentValue::Float(const std::string& key, float min, float max) const { return Child(key).AsFloat(min, max); }
int ContentValue::Int(const std::string& key) const { return Child(key).AsInt(); }
int ContentValue::Int(const std::string& key, int min, int max) const { return Child(key).AsInt(min, max); }
bool ContentValue::Bool(const std::string& key) const { return Child(key).AsBool(); }
std::string ContentValue::String(const std::string& key) const { return Child(key).AsString(); }

// The fallback covers only an absent key, or a value that is not an object. A key that is present
// with null or the wrong type still fails, so mistakes in a file are not hidden.
float ContentValue::FloatOr(const std::string& key, float fallback) const { return Has(key) ? Float(key) : fallback; }
int ContentValue::IntOr(const std::string& key, int fallback) const { return Has(key) ? Int(key) : fallback; }
bool ContentValue::BoolOr(const std::string& key, bool fallback) const { return Has(key) ? Bool(key) : fallback; }
std::string ContentValue::StringOr(const std::string& key, const std::string& fallback) const {
  return Has(key) ? String(key) : fallback;
}

ContentValue ContentValue::At(size_t index) const {
  if (!j_->is_array()) Fail("expected an array, found " + Describe(*j_));
  std::string p = path_ + "[" + std::to_string(index) + "]";
  // Thrown directly because Fail would name the array, and the message should name the element,
  // such as stages[5].
  if (index >= j_->size())
    throw ContentError(*file_ + ": " + p + ": missing (the array has " + std::to_string(j_->size()) + " elements)");
  return ContentValue(&(*j_)[index], file_, p);
}

std::vector<ContentValue> ContentValue::Elements() const {
  if (!j_->is_array()) Fail("expected an array, found " + Describe(*j_));
  std::vector<ContentValue> out;
  out.reserve(j_->size());
  // Going through At gives each element its own indexed path for later messages.
  for (size_t i = 0; i < j_->size(); ++i) out.push_back(At(i));
  return out;
}

// The library's default object type is sorted by key, so the names come in that order and not in
// the file's.
std::vector<std::string> ContentValue::Keys() const {
  if (!j_->is_object()) Fail("expected an object, found " + Describe(*j_));
  std::vector<std::string> out;
  for (auto it = j_->begin(); it != j_->end(); ++it) out.push_back(it.key());
  return out;
}

// ---------------------------------------------------------------- ContentFile / Content

ContentFile::ContentFile(std::string name, nlohmann::json doc)
    : name_(std::make_shared<const std::string>(std::move(name))),
      doc_(std::make_shared<const nlohmann::json>(std::move(doc))) {}

namespace {

/// Follows the parser through the document: where it is (for messages) and the first key given twice in one
/// object (the library would silently keep the last value).
class ParseTracker {
 public:
  bool Event(int /*depth*/, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start:
        // Counts the new container in its parent array, so it has to run before the container's
        // own level is pushed.
        Element();
        levels_.push_back(Level{event == json::parse_event_t::array_start, -1, "", {}});
        break;
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        if (!levels_.empty()) levels_.pop_back();
        break;
      case json::parse_event_t::key:
        if (!levels_.empty() && parsed.is_string()) {
          Level& l = levels_.back();
          l.key = parsed.get<std::string>();
          // The insert fails on a repeated key. Only the first repeat is recorded, and at once,
          // while the levels still describe where it is.
          if (!l.keys.insert(l.key).second && duplicate_.empty()) duplicate_ = Path();
        }
        break;
      case json::parse_event_t::value:
        Element();
        break;
    }
    // Returning false would make the parser drop the value from the document.
    return true;
  }
  /// Where the parser is, e.g. `stages[2]."name"`; `failing`: inside a value it could not read (in an array,
  /// the element after the last one read).
  std::string Path(bool failing = false) const {
    std::string out;
    for (size_t n = 0; n < levels_.size(); ++n) {
      const Level& l = levels_[n];
      if (l.array) {
        // In [1, 1e400] the 1 has moved the index to 0 and the second number fails before its
        // event arrives, so the innermost array adds 1 and reports [1].
        const int index = l.index + (failing && n + 1 == levels_.size() ? 1 : 0);
        if (index >= 0) out.append("[").append(std::to_string(index)).append("]");
      } else if (!l.key.empty() || !l.keys.empty()) {
        if (!out.empty()) out.append(".");
        out.append(Quoted(l.key));
      }
    }
    return out;
  }
  const std::string& duplicate() const { return duplicate_; }

 private:
  // One open object or array. An array uses index, which starts at -1 so that its first element
  // becomes 0; an object uses key for the latest key and keys for those seen so far.
  struct Level {
    bool array;
    int index;
    std::string key;
    std::set<std::string> keys;
  };
  void Element() {
    if (!levels_.empty() && levels_.back().array) ++levels_.back().index;
  }
  std::vector<Level> levels_;
  std::string duplicate_;
};

/// The library's message without its "[json.exception.kind.N] " prefix.
std::string BareMessage(const json::exception& e) {
  std::string m = e.what();
  if (!m.empty() && m[0] == '[') {
    const size_t close = m.find("] ");
    if (close != std::string::npos) m = m.substr(close + 2);
  }
  return m;
}

}  // namespace

ContentFile Content::Parse(const std::string& name, const std::string& text) {
  ParseTracker tracker;
  json doc;
  try {
    doc = json::parse(
        text, [&](int depth, json::parse_event_t event, json& parsed) { return tracker.Event(depth, event, parsed); });
  } catch (const json::parse_error& e) {
    // Work out line and column from the byte offset; the library's own text adds the reason.
    size_t upto = std::min<size_t>(e.byte == 0 ? 0 : e.byte - 1, text.size());
    size_t line = 1, col = 1;
    for (size_t i = 0; i < upto; ++i) {
      if (text[i] == '\n') {
        ++line;
        col = 1;
      } else {
        ++col;
      }
    }
    std::string detail = e.what();
    auto c = detail.find("column ");
    // Cuts the library's own position text, up to the colon after its column; if the wording does
    // not match, the whole message stays.
    auto colon = c == std::string::npos ? std::string::npos : detail.find(": ", c);
    if (colon != std::string::npos) detail = detail.substr(colon + 2);
    throw ContentError(name + ": parse error at line " + std::to_string(line) + ", column " + std::to_string(col) +
                       ": " + detail);
  } catch (const json::exception& e) {
    // A number too large for any number type (1e400) and the like: the entry being read is named.
    const std::string where = tracker.Path(true);
    throw ContentError(name + ": " + (where.empty() ? std::string("(top level)") : where) + ": " + BareMessage(e));
  }
  // Checked after parsing, so a syntax error anywhere in the text is reported in preference to a
  // repeated key.
  if (!tracker.duplicate().empty())
    throw ContentError(name + ": " + tracker.duplicate() + ": the key is given twice in one object");
  return ContentFile(name, std::move(doc));
}

// Judges the text of the name alone, without touching the disk. Whole components are compared, so
// "a..b" passes while "a/../b" is refused even though it would end up inside.
bool Content::InsideContentFolder(const std::string& name) {
  if (name.empty()) return false;
  const fs::path p(name);
  if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
  for (const fs::path& part : p)
    if (part == "..") return false;
  return true;
}

ContentFile Content::Load(const std::string& name) {
  if (!InsideContentFolder(name))
    throw ContentError(name + ": the path leaves the content folder (use a path relative to it, without \"..\")");
  std::string full = PathOf(name);
  std::error_code ec;
  // Tested separately because opening a folder for reading can succeed on Linux, which would blur
  // the message.
  if (fs::is_directory(full, ec)) throw ContentError(name + ": is a folder, not a file (" + full + ")");
  std::ifstream in(full, std::ios::binary);
  if (!in) throw ContentError(name + ": cannot read the file (" + full + ")");
  std::ostringstream ss;
  // An empty file yields an empty string, which Parse then rejects as a parse error.
  ss << in.rdbuf();
  if (in.bad()) throw ContentError(name + ": cannot read the file (" + full + ")");
  return Parse(name, ss.str());
}

namespace {
/// The content folder beside the program, or the build folder's parent's, else the source tree's.
std::string FindProgramContent() {
  std::error_code ec;
  // For a program at /opt/g/build/app this tries /opt/g/build/content, then /opt/g/content. If the
  // link cannot be read, the source tree is used directly.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // Installed beside the program, or the build folder inside the source tree.
    for (const fs::path& dir : {exe.parent_path(), exe.parent_path().parent_path()})
      if (fs::is_directory(dir / "content", ec)) return (dir / "content").string();
  }
  return std::string(PLUMBO_SOURCE_DIR) + "/content";
}
}  // namespace

std::string Content::Root() {
  // The override is looked at on each call, ahead of the cached search, so SetRoot takes effect at
  // any time and an empty string brings the search result back.
  if (!RootOverride().empty()) return RootOverride();
  // Where the program's own content is does not move while it runs: it is looked for once (each new match read
  // the program's link and looked at two folders again, several times over).
  static const std::string found = FindProgramContent();
  return found;
}

void Content::SetRoot(const std::string& dir) { RootOverride() = dir; }

// Joining an absolute name would discard the root, so Load vets the name before calling this.
std::string Content::PathOf(const std::string& name) { return (fs::path(Root()) / name).string(); }

}  // namespace eng
