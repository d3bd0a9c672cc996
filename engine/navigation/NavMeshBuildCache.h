#pragma once
/// Built Detour mesh data by the exact inputs of its build (source triangles and areas, area boxes and prisms,
/// settings), so a stage built again with the same layout (the next match on it) skips the Recast build. The key is
/// the inputs themselves, compared byte for byte: a layout that differs anywhere builds anew.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/navigation/NavMeshData.h"

namespace eng {

class NavMeshBuildCache {
 public:
  /// The serialised inputs of one build.
  static std::vector<uint8_t> KeyOf(const NavMeshSource& src, const std::vector<NavMeshAreaBox>& boxes,
                                    const NavMeshBuildSettings& s, const std::vector<NavMeshAreaPrism>& prisms);
  struct Entry {
    std::vector<uint8_t> key;
    std::vector<uint8_t> data;  ///< the tile data dtCreateNavMeshData made
    int polygons = 0;
  };
  /// The entry of `key`, or nullptr; a hit becomes the most recently used entry.
  static const Entry* Find(const std::vector<uint8_t>& key);
  /// Keeps the data of a successful build; the least recently used entry goes when the cache is full.
  static void Store(std::vector<uint8_t> key, const uint8_t* data, size_t size, int polygons);
  static void Clear();
  static size_t size();
  /// Heap the entries hold (their keys and data).
  static size_t bytes();
  static uint64_t hits();
  /// Entries kept at most (a few layouts: the current one and those a session goes back to).
  static constexpr size_t kCapacity = 4;
};

}  // namespace eng
