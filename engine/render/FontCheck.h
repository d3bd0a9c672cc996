#pragma once
/// Checks of a TrueType file that make it safe to hand to stb_truetype, which trusts every offset, count and
/// outline in the file.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class TrueTypeCheck {
 public:
  /// Checks the table directory, the tables the font loader uses and every character map it may pick.
  /// `ttf` must outlive the check.
  explicit TrueTypeCheck(const std::vector<unsigned char>& ttf);
  ~TrueTypeCheck();
  /// "" when the tables are sound, else what is wrong.
  const std::string& fault() const { return fault_; }
  /// "" when glyph `glyph` exists and its outline (with every glyph it is made of) is sound, else what is wrong.
  std::string Glyph(uint32_t glyph) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string fault_;
};

}  // namespace eng
