#pragma once
/// The 32 object layers: their names, which the program sets at start and which hold for the whole process, and
/// the symmetric matrix of which layers collide, one per physics world.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace eng {

class LayerTable {
 public:
  /// Every layer collides with every layer.
  LayerTable();

  /// The name of `layer`; an unnamed or out-of-range layer reads as "".
  static std::string Name(int layer);
  /// The index of a named layer, or -1.
  static int Index(const std::string& name);
  /// Names `layer` (0-31; others are logged and ignored).
  static void SetName(int layer, const std::string& name);
  /// Mask of the named layers; unknown names are logged and skipped.
  static uint32_t Mask(std::initializer_list<const char*> names);

  /// Symmetric: ignoring (a, b) ignores (b, a). False (with a log line) when a layer is out of range.
  bool SetIgnored(int a, int b, bool ignore);
  bool Ignored(int a, int b) const;
  /// Layers that collide with `layer` (0 out of range).
  uint32_t CollisionMask(int layer) const { return layer >= 0 && layer < 32 ? matrix_[layer] : 0; }

 private:
  std::array<uint32_t, 32> matrix_;
};

}  // namespace eng
