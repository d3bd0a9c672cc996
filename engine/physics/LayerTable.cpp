/*
 * Keeps the layer names in one process-wide table and, per LayerTable, a collision matrix of 32
 * rows of bits, where bit b of row a is set while layers a and b collide.
 */
#include "engine/physics/LayerTable.h"

#include "engine/core/Log.h"
#include "engine/physics/Physics.h"

namespace eng {

namespace {

std::array<std::string, 32>& Names() {
  static std::array<std::string, 32> names;
  return names;
}

}  // namespace

LayerTable::LayerTable() { matrix_.fill(layers::kEverything); }

std::string LayerTable::Name(int l) { return l >= 0 && l < 32 ? Names()[l] : std::string(); }

int LayerTable::Index(const std::string& name) {
  // Unnamed layers are stored as empty strings, so an empty name would otherwise match the first
  // of them.
  if (name.empty()) return -1;
  auto& n = Names();
  for (int i = 0; i < 32; ++i)
    if (n[i] == name) return i;
  return -1;
}

void LayerTable::SetName(int l, const std::string& name) {
  if (l < 0 || l >= 32) {
    log::Warn("physics: layer {} is out of range 0-31", l);
    return;
  }
  Names()[l] = name;
}

uint32_t LayerTable::Mask(std::initializer_list<const char*> names) {
  uint32_t m = 0;
  for (const char* n : names) {
    int l = Index(n);
    if (l < 0)
      log::Warn("physics: unknown layer '{}'", n);
    else
      m |= 1u << l;
  }
  return m;
}

bool LayerTable::SetIgnored(int a, int b, bool ignore) {
  if (a < 0 || a >= 32 || b < 0 || b >= 32) {
    log::Warn("physics: IgnoreLayerCollision({}, {}) out of range 0-31", a, b);
    return false;
  }
  if (ignore) {
    // Both rows change together because Ignored and CollisionMask read a single row: ignoring (2,
    // 5) clears bit 5 of row 2 and bit 2 of row 5.
    matrix_[a] &= ~(1u << b);
    matrix_[b] &= ~(1u << a);
  } else {
    matrix_[a] |= 1u << b;
    matrix_[b] |= 1u << a;
  }
  return true;
}

bool LayerTable::Ignored(int a, int b) const {
  if (a < 0 || a >= 32 || b < 0 || b >= 32) return false;
  return !(matrix_[a] & (1u << b));
}

}  // namespace eng
