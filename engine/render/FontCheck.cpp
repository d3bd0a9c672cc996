// Checks a TrueType file before stb_truetype reads it: the parser trusts every offset, count and outline in
// the file, so a damaged one sends it outside the buffer. Everything the font loader lets it read is checked
// here: the table directory, the tables it uses, the character map subtables it may pick, and the outline of
// every glyph baked (with the glyphs a compound one is made of).
#include "engine/render/FontCheck.h"

#include <cstdint>
#include <memory>
#include <string>

namespace eng {
namespace {

// Multi-byte values are stored high byte first, so the bytes 01 02 read as 0x0102. Nothing here
// tests bounds: each caller must first prove that the position and the bytes after it lie in the
// buffer.
struct Reader {
  const std::vector<unsigned char>& d;
  uint32_t U8(uint64_t at) const { return d[at]; }
  uint32_t U16(uint64_t at) const { return uint32_t(d[at]) << 8 | d[at + 1]; }
  // The cast brings the sign back: 0xFFFE reads as -2.
  int32_t S16(uint64_t at) const { return static_cast<int16_t>(U16(at)); }
  uint32_t U32(uint64_t at) const { return U16(at) << 16 | U16(at + 2); }
};

struct Table {
  uint64_t offset = 0, length = 0;
  bool found = false;
};

}  // namespace

// Keeps only a reference to the file's bytes. Run() must succeed before CheckGlyph(), because it
// fills in the table positions and the glyph count that CheckGlyph() relies on.
struct TrueTypeCheck::Impl {
  explicit Impl(const std::vector<unsigned char>& data) : r_{data}, size_(data.size()) {}

  // Returns the first fault found, or "" when there is none. The order matters: each test covers
  // the bytes that the following ones read.
  std::string Run() {
    if (size_ < 12) return "too short for a font (" + std::to_string(size_) + " bytes)";
    const uint32_t version = r_.U32(0);
    if (version != 0x00010000 && version != 0x74727565 /* 'true' */)
      return "not a TrueType font with glyph outlines (a collection, an OpenType CFF font or no font at all)";
    const uint32_t numTables = r_.U16(4);
    if (12 + uint64_t(numTables) * 16 > size_) return "the table directory is cut off";
    for (uint32_t i = 0; i < numTables; ++i) {
      const uint64_t rec = 12 + uint64_t(i) * 16;
      const std::string tag(reinterpret_cast<const char*>(&r_.d[rec]), 4);
      Table t{r_.U32(rec + 8), r_.U32(rec + 12), true};
      // Both numbers were widened to 64 bits, so the sum cannot wrap: 0xFFFFFFF0 + 0x20 stays
      // above the file size instead of becoming 0x10.
      if (t.offset + t.length > size_) return "the table '" + tag + "' lies outside the file";
      if (tag == "cmap") cmap_ = t;
      if (tag == "head") head_ = t;
      if (tag == "hhea") hhea_ = t;
      if (tag == "hmtx") hmtx_ = t;
      if (tag == "maxp") maxp_ = t;
      if (tag == "loca") loca_ = t;
      if (tag == "glyf") glyf_ = t;
    }
    for (auto [t, name] : {std::pair{&cmap_, "cmap"},
                           {&head_, "head"},
                           {&hhea_, "hhea"},
                           {&hmtx_, "hmtx"},
                           {&maxp_, "maxp"},
                           {&loca_, "loca"},
                           {&glyf_, "glyf"}})
      if (!t->found) return std::string("the table '") + name + "' is missing";
    // These minimum lengths cover the fixed fields read below, such as the 16-bit metric count at
    // byte 34 of 'hhea', which needs 36 bytes.
    if (head_.length < 54) return "the table 'head' is too short";
    if (hhea_.length < 36) return "the table 'hhea' is too short";
    if (maxp_.length < 6) return "the table 'maxp' is too short";
    if (r_.U16(head_.offset + 18) == 0) return "the em square is 0 units";
    locLong_ = r_.U16(head_.offset + 50);
    if (locLong_ > 1) return "the glyph location format is unknown";
    numGlyphs_ = r_.U16(maxp_.offset + 4);
    if (numGlyphs_ == 0) return "the font has no glyphs";
    // stb_truetype divides by this difference when scaling to a pixel height. The descent is
    // normally negative: 800 and -200 give 1000.
    if (r_.S16(hhea_.offset + 4) - r_.S16(hhea_.offset + 6) <= 0) return "the ascent is not above the descent";
    const uint32_t hMetrics = r_.U16(hhea_.offset + 34);
    if (hMetrics == 0 || hMetrics > numGlyphs_) return "the count of horizontal metrics is wrong";
    // The first hMetrics glyphs have an advance and a bearing (4 bytes), the rest only a bearing
    // (2 bytes): 3 metrics for 5 glyphs need 12 + 4 = 16 bytes.
    if (uint64_t(hMetrics) * 4 + uint64_t(numGlyphs_ - hMetrics) * 2 > hmtx_.length)
      return "the table 'hmtx' is too short for its glyphs";
    // There is one entry more than there are glyphs, since a glyph ends where the next one starts.
    if ((uint64_t(numGlyphs_) + 1) * (locLong_ ? 4 : 2) > loca_.length)
      return "the table 'loca' is too short for its glyphs";
    uint64_t prev = 0;
    // Runs through the extra end entry too. Rising offsets within 'glyf' mean that the subtraction
    // in CheckGlyph() cannot wrap and that each outline stays inside the table.
    for (uint32_t g = 0; g <= numGlyphs_; ++g) {
      const uint64_t at = Loca(g);
      if (at < prev || at > glyf_.length) return "glyph " + std::to_string(g) + " lies outside the table 'glyf'";
      prev = at;
    }
    if (std::string e = CheckCmap(); !e.empty()) return e;
    return "";
  }

  // The short format stores half the offset, so an entry of 50 means byte 100. `g` may equal the
  // glyph count, which gives the end of the last glyph.
  uint64_t Loca(uint32_t g) const {
    return locLong_ ? uint64_t(r_.U32(loca_.offset + uint64_t(g) * 4))
                    : uint64_t(r_.U16(loca_.offset + uint64_t(g) * 2)) * 2;
  }

  /// Every subtable the parser may choose (Unicode platform, or Windows with Unicode BMP / full encoding) must be
  /// sound; the glyph of every baked character must exist, and its outline be sound.
  std::string CheckCmap() {
    if (cmap_.length < 4) return "the table 'cmap' is too short";
    const uint32_t count = r_.U16(cmap_.offset + 2);
    if (4 + uint64_t(count) * 8 > cmap_.length) return "the character map records are cut off";
    bool any = false;
    for (uint32_t i = 0; i < count; ++i) {
      const uint64_t rec = cmap_.offset + 4 + uint64_t(i) * 8;
      const uint32_t platform = r_.U16(rec), encoding = r_.U16(rec + 2);
      const bool used = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
      if (!used) continue;
      any = true;
      const uint64_t sub = r_.U32(rec + 4);
      if (std::string e = CheckSubtable(sub); !e.empty()) return "character map " + std::to_string(i) + ": " + e;
    }
    if (!any) return "no Unicode character map";
    return "";
  }

  // `sub` counts from the start of 'cmap'. The first test also keeps `room` from wrapping below
  // zero, and the sizes are measured against the table's real end, not the subtable's own length
  // field.
  std::string CheckSubtable(uint64_t sub) {
    if (sub + 4 > cmap_.length) return "lies outside the table";
    const uint64_t at = cmap_.offset + sub;
    const uint64_t room = cmap_.length - sub;  // bytes from the subtable's start to the end of 'cmap'
    const uint32_t format = r_.U16(at);
    switch (format) {
      case 0:
        if (room < 6 + 256) return "format 0 is cut off";
        break;
      case 4: {
        if (room < 14) return "format 4 is cut off";
        // The field holds twice the segment count.
        const uint32_t segCount = r_.U16(at + 6) / 2;
        if (segCount == 0) return "format 4 has no segments";
        // 14 header bytes, four arrays of 2 bytes per segment, and 2 padding bytes between the end
        // codes and the start codes.
        if (14 + uint64_t(segCount) * 8 + 2 > room) return "format 4 segments are cut off";
        // The parser's binary search trusts these three: they must be the ones the segment count gives.
        uint32_t range = 1, selector = 0;
        // Finds the largest power of two not above the count: 5 segments give range 4, selector 2
        // and a remainder of 1.
        while (range * 2 <= segCount) {
          range *= 2;
          ++selector;
        }
        if (r_.U16(at + 8) / 2 != range || r_.U16(at + 10) != selector || r_.U16(at + 12) / 2 != segCount - range)
          return "format 4 search fields do not match its segment count";
        const uint64_t ends = at + 14, starts = ends + segCount * 2 + 2, deltas = starts + segCount * 2,
                       offsets = deltas + segCount * 2;
        uint32_t lastEnd = 0;
        for (uint32_t s = 0; s < segCount; ++s) {
          const uint32_t end = r_.U16(ends + s * 2), start = r_.U16(starts + s * 2);
          if (start > end || (s > 0 && end <= lastEnd)) return "format 4 segments are not in order";
          lastEnd = end;
          const uint32_t ro = r_.U16(offsets + s * 2);
          if (ro != 0) {
            // A range offset counts from its own place in the array. With ro = 4 and characters 65
            // to 67, the indices end 4 + 2 * 2 + 2 = 10 bytes after that place.
            const uint64_t last = offsets + s * 2 + ro + uint64_t(end - start) * 2 + 2;
            if (last > cmap_.offset + cmap_.length) return "format 4 glyph indices lie outside the table";
          }
        }
        break;
      }
      case 2:
        return "format 2 is not supported";
      case 6: {
        if (room < 10) return "format 6 is cut off";
        const uint32_t n = r_.U16(at + 8);
        if (10 + uint64_t(n) * 2 > room) return "format 6 is cut off";
        break;
      }
      case 12:
      case 13: {
        if (room < 16) return "format " + std::to_string(format) + " is cut off";
        const uint64_t groups = r_.U32(at + 12);
        if (16 + groups * 12 > room) return "format " + std::to_string(format) + " groups are cut off";
        break;
      }
      default:
        return "format " + std::to_string(format) + " is not supported";
    }
    return "";
  }

  /// The outline of glyph `g` and of every glyph it is made of; `depth` bounds compound nesting.
  std::string CheckGlyph(uint32_t g, int depth = 0) {
    if (g >= numGlyphs_) return "a glyph index beyond the font's " + std::to_string(numGlyphs_) + " glyphs";
    // The glyph asked for has depth 0, so eight levels below it pass. A glyph that contains itself
    // stops here instead of recursing forever.
    if (depth > 8) return "compound glyphs nest too deep (or refer to themselves)";
    const uint64_t from = Loca(g), to = Loca(g + 1);
    if (from == to) return "";  // no outline
    const uint64_t at = glyf_.offset + from, len = to - from;
    if (len < 10) return "glyph " + std::to_string(g) + " is too short";
    const int32_t contours = r_.S16(at);
    const std::string name = "glyph " + std::to_string(g);
    if (contours == 0) return "";
    if (contours > 0) {
      uint64_t p = 10;
      // The extra 2 bytes are the instruction length that follows the contour ends.
      if (p + uint64_t(contours) * 2 + 2 > len) return name + ": contour ends are cut off";
      uint32_t last = 0;
      for (int32_t c = 0; c < contours; ++c) {
        const uint32_t endPt = r_.U16(at + p + uint64_t(c) * 2);
        // The ends are point indices, so they must rise; the last one gives the point count: ends
        // 3 and 7 mean 8 points.
        if (c > 0 && endPt <= last) return name + ": contour ends are not in order";
        last = endPt;
      }
      const uint32_t points = last + 1;
      p += uint64_t(contours) * 2;
      p += 2 + r_.U16(at + p);  // instructions
      if (p > len) return name + ": instructions are cut off";
      // Flags (with repeats), then the x and y coordinates their bits ask for.
      std::vector<uint8_t> flags;
      flags.reserve(points);
      while (flags.size() < points) {
        if (p >= len) return name + ": point flags are cut off";
        const uint8_t f = static_cast<uint8_t>(r_.U8(at + p++));
        uint32_t repeat = 0;
        // Bit 8 says that a repeat count follows. A count of 3 adds the flag four times in all,
        // but never beyond the point count.
        if (f & 8) {
          if (p >= len) return name + ": point flags are cut off";
          repeat = r_.U8(at + p++);
        }
        for (uint32_t k = 0; k <= repeat && flags.size() < points; ++k) flags.push_back(f);
      }
      const int32_t xMin = r_.S16(at + 2), yMin = r_.S16(at + 4), xMax = r_.S16(at + 6), yMax = r_.S16(at + 8);
      for (int axis = 0; axis < 2; ++axis) {
        // All x coordinates come before all y coordinates, so `p` runs on from one axis to the
        // next while the bits tested change.
        const uint8_t shortBit = axis == 0 ? 2 : 4, sameBit = axis == 0 ? 16 : 32;
        int32_t v = 0;
        for (uint8_t f : flags) {
          if (f & shortBit) {
            if (p + 1 > len) return name + ": coordinates are cut off";
            const int32_t dv = static_cast<int32_t>(r_.U8(at + p++));
            // A short step is one unsigned byte and the second bit gives its sign. For a long step
            // that same bit means "unchanged" and takes no bytes; otherwise a signed 16-bit step
            // follows.
            v += (f & sameBit) ? dv : -dv;
          } else if (!(f & sameBit)) {
            if (p + 2 > len) return name + ": coordinates are cut off";
            v += r_.S16(at + p);
            p += 2;
          }
          // Tested at each point, not just at the end, because the box sets the size of the
          // glyph's bitmap. It also holds `v` within 16 bits, so the sum cannot overflow.
          const bool inside = axis == 0 ? (v >= xMin && v <= xMax) : (v >= yMin && v <= yMax);
          if (!inside) return name + ": a point lies outside the glyph's box";
        }
      }
      return "";
    }
    // A compound glyph: components until the last one.
    uint64_t p = 10;
    for (int n = 0;; ++n) {
      if (n > 64) return name + ": too many components";
      if (p + 4 > len) return name + ": a component is cut off";
      const uint32_t f = r_.U16(at + p), part = r_.U16(at + p + 2);
      if (!(f & 2)) return name + ": a component placed by matching points (not supported)";
      // Flags and glyph index take 4 bytes; the two placement offsets are words with bit 1, else
      // bytes.
      p += 4 + ((f & 1) ? 4 : 2);
      // One scale, two scales or a 2×2 matrix may follow. Flags 1 and 8 together make a component
      // of 4 + 4 + 2 = 10 bytes.
      p += (f & 8) ? 2 : (f & 64) ? 4 : (f & 128) ? 8 : 0;
      if (p > len) return name + ": a component is cut off";
      if (std::string e = CheckGlyph(part, depth + 1); !e.empty()) return e;
      // Bit 32 announces another component.
      if (!(f & 32)) break;
    }
    return "";
  }

  Reader r_;
  uint64_t size_;
  Table cmap_, head_, hhea_, hmtx_, maxp_, loca_, glyf_;
  uint32_t locLong_ = 0, numGlyphs_ = 0;
};

TrueTypeCheck::TrueTypeCheck(const std::vector<unsigned char>& ttf) : impl_(std::make_unique<Impl>(ttf)) {
  fault_ = impl_->Run();
}
// Defined here because destroying the unique_ptr needs the complete Impl.
TrueTypeCheck::~TrueTypeCheck() = default;

// A table fault is returned first: without sound tables, looking up the glyph's location could
// read outside the buffer.
std::string TrueTypeCheck::Glyph(uint32_t glyph) const {
  if (!fault_.empty()) return fault_;
  return impl_->CheckGlyph(glyph);
}

}  // namespace eng
