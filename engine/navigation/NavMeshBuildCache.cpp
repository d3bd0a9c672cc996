/*
 * Remembers finished Detour tile data under a byte string of the build's inputs, in a small
 * process-wide list ordered by last use. NavMeshData::Build makes the key with KeyOf and asks
 * Find; on a miss it runs the build and hands the result to Store. One mutex guards the list and
 * the hit counter, but only for the length of each call.
 */
#include "engine/navigation/NavMeshBuildCache.h"

#include <cstring>
#include <list>
#include <mutex>
#include <type_traits>

namespace eng {

namespace {

struct State {
  std::mutex mutex;
  std::list<NavMeshBuildCache::Entry> entries;  // most recently used first
  uint64_t hits = 0;
};

State& TheState() {
  static State s;
  return s;
}

class Writer {
 public:
  explicit Writer(std::vector<uint8_t>& out) : out_(out) {}
  template <class T>
  void Put(const T& v) {
    static_assert(std::is_arithmetic_v<T>);
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    out_.insert(out_.end(), p, p + sizeof(T));
  }
  template <class T>
  void PutArray(const std::vector<T>& v) {
    static_assert(std::is_arithmetic_v<T>);
    // The length goes first, so elements cannot move from one array to the next and still give the
    // same bytes.
    Put(static_cast<uint64_t>(v.size()));
    const auto* p = reinterpret_cast<const uint8_t*>(v.data());
    out_.insert(out_.end(), p, p + v.size() * sizeof(T));
  }
  void Put(const Vec3& v) { Put(v.x), Put(v.y), Put(v.z); }

 private:
  std::vector<uint8_t>& out_;
};

}  // namespace

std::vector<uint8_t> NavMeshBuildCache::KeyOf(const NavMeshSource& src, const std::vector<NavMeshAreaBox>& boxes,
                                              const NavMeshBuildSettings& s,
                                              const std::vector<NavMeshAreaPrism>& prisms) {
  std::vector<uint8_t> key;
  key.reserve(64 + src.vertices.size() * 4 + src.triangles.size() * 4 + src.areas.size());
  Writer w(key);
  // Every field of the settings, one by one (the struct's padding is not part of the key).
  w.Put(s.agentRadius), w.Put(s.agentHeight), w.Put(s.agentMaxSlope), w.Put(s.agentMaxClimb);
  w.Put(s.cellSize), w.Put(s.cellHeight), w.Put(s.minRegionArea), w.Put(static_cast<uint8_t>(s.markDetached));
  // Seven floats and a bool padded to four bytes make 32, the size of eight floats.
  static_assert(sizeof(NavMeshBuildSettings) == 8 * sizeof(float), "a new build setting must join the key");
  w.PutArray(src.vertices);
  w.PutArray(src.triangles);
  w.PutArray(src.areas);
  w.Put(static_cast<uint64_t>(boxes.size()));
  for (const NavMeshAreaBox& b : boxes) w.Put(b.min), w.Put(b.max), w.Put(b.area);
  w.Put(static_cast<uint64_t>(prisms.size()));
  for (const NavMeshAreaPrism& p : prisms) {
    w.Put(static_cast<uint64_t>(p.polygon.size()));
    for (const Vec3& v : p.polygon) w.Put(v);
    w.Put(p.minY), w.Put(p.maxY), w.Put(p.area);
  }
  return key;
}

// The returned pointer is read after the lock is released and lasts until Store drops that entry
// or Clear runs, so callers copy the data out first.
const NavMeshBuildCache::Entry* NavMeshBuildCache::Find(const std::vector<uint8_t>& key) {
  State& st = TheState();
  std::lock_guard lock(st.mutex);
  for (auto it = st.entries.begin(); it != st.entries.end(); ++it)
    if (it->key == key) {
      // Splicing relinks the node without copying it, so the entry keeps its address.
      st.entries.splice(st.entries.begin(), st.entries, it);
      ++st.hits;
      return &st.entries.front();
    }
  return nullptr;
}

void NavMeshBuildCache::Store(std::vector<uint8_t> key, const uint8_t* data, size_t size, int polygons) {
  State& st = TheState();
  std::lock_guard lock(st.mutex);
  // An equal key is replaced, so the list holds each key once and Find can stop at its first
  // match.
  for (auto it = st.entries.begin(); it != st.entries.end(); ++it)
    if (it->key == key) {
      st.entries.erase(it);
      break;
    }
  // The data is copied and the caller keeps its buffer, which Build then passes to Adopt. With
  // four entries held, a fifth key pushes out the one at the back.
  st.entries.push_front(Entry{std::move(key), std::vector<uint8_t>(data, data + size), polygons});
  while (st.entries.size() > kCapacity) st.entries.pop_back();
}

void NavMeshBuildCache::Clear() {
  State& st = TheState();
  std::lock_guard lock(st.mutex);
  st.entries.clear();
  st.hits = 0;
}

size_t NavMeshBuildCache::size() {
  State& st = TheState();
  std::lock_guard lock(st.mutex);
  return st.entries.size();
}

size_t NavMeshBuildCache::bytes() {
  State& st = TheState();
  std::lock_guard lock(st.mutex);
  size_t n = 0;
  // Capacity, not size, is what the vectors have allocated; the list nodes are not counted.
  for (const Entry& e : st.entries) n += e.key.capacity() + e.data.capacity();
  return n;
}

uint64_t NavMeshBuildCache::hits() {
  State& st = TheState();
  std::lock_guard lock(st.mutex);
  return st.hits;
}

}  // namespace eng
