#include "engine/navigation/NavMeshData.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "DetourCommon.h"
#include "DetourCrowd.h"
#include "DetourNavMesh.h"
#include "DetourNavMeshBuilder.h"
#include "DetourNavMeshQuery.h"
#include "Recast.h"
#include "engine/core/Log.h"
#include "engine/core/Memory.h"
#include "engine/navigation/NavMeshBuildCache.h"

namespace eng {

namespace {

// Recast's area 0 means "no walkable surface"; walkable area `a` is stored as a + 1.
unsigned char ToRecastArea(int area) {
  if (area == navarea::kNotWalkable || area < 0 || area >= navarea::kCount) return RC_NULL_AREA;
  return static_cast<unsigned char>(area + 1);
}
int FromRecastArea(unsigned char a) { return a == RC_NULL_AREA ? navarea::kNotWalkable : a - 1; }

// Recast reports problems through its context; forward errors to the engine log.
class BuildContext : public rcContext {
 public:
  BuildContext() : rcContext(true) {}

 protected:
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    if (category == RC_LOG_ERROR) log::Error("navigation: recast: {}", std::string(msg, len));
  }
};

template <class T, void (*Free)(T*)>
struct Freer {
  void operator()(T* p) const { Free(p); }
};
using Heightfield = std::unique_ptr<rcHeightfield, Freer<rcHeightfield, rcFreeHeightField>>;
using Compact = std::unique_ptr<rcCompactHeightfield, Freer<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using Contours = std::unique_ptr<rcContourSet, Freer<rcContourSet, rcFreeContourSet>>;
using PolyMesh = std::unique_ptr<rcPolyMesh, Freer<rcPolyMesh, rcFreePolyMesh>>;
using DetailMesh = std::unique_ptr<rcPolyMeshDetail, Freer<rcPolyMeshDetail, rcFreePolyMeshDetail>>;

/// Polygons of `mesh` not connected to its largest connected piece (by area) get navarea::kDetachedFlag in place
/// of their area's flag. Returns how many polygons were marked.
int MarkDetachedPieces(rcPolyMesh& mesh) {
  const int n = mesh.npolys, nvp = mesh.nvp;
  std::vector<int> piece(n, -1);
  std::vector<double> pieceArea;
  std::vector<int> stack;
  auto polyArea = [&](int p) {
    const unsigned short* poly = &mesh.polys[p * 2 * nvp];
    double a = 0;
    for (int j = 2; j < nvp && poly[j] != RC_MESH_NULL_IDX; ++j) {
      const unsigned short* v0 = &mesh.verts[poly[0] * 3];
      const unsigned short* v1 = &mesh.verts[poly[j - 1] * 3];
      const unsigned short* v2 = &mesh.verts[poly[j] * 3];
      a +=
          0.5 * std::abs(double(v1[0] - v0[0]) * double(v2[2] - v0[2]) - double(v2[0] - v0[0]) * double(v1[2] - v0[2]));
    }
    return a;
  };
  for (int start = 0; start < n; ++start) {
    if (piece[start] >= 0) continue;
    const int id = static_cast<int>(pieceArea.size());
    pieceArea.push_back(0);
    piece[start] = id;
    stack.assign(1, start);
    while (!stack.empty()) {
      const int p = stack.back();
      stack.pop_back();
      pieceArea[id] += polyArea(p);
      const unsigned short* poly = &mesh.polys[p * 2 * nvp];
      for (int j = 0; j < nvp && poly[j] != RC_MESH_NULL_IDX; ++j) {
        const unsigned short nb = poly[nvp + j];
        if (nb & 0x8000) continue;  // no neighbour, or a tile border
        if (nb < n && piece[nb] < 0) {
          piece[nb] = id;
          stack.push_back(nb);
        }
      }
    }
  }
  if (pieceArea.size() < 2) return 0;
  const int keep = static_cast<int>(std::max_element(pieceArea.begin(), pieceArea.end()) - pieceArea.begin());
  int dropped = 0;
  for (int p = 0; p < n; ++p)
    if (piece[p] != keep) {
      mesh.flags[p] = static_cast<unsigned short>(navarea::kDetachedFlag);
      ++dropped;
    }
  log::Info("navigation: {} polygons in {} detached pieces marked; the largest piece has {:.1f} square metres", dropped,
            pieceArea.size() - 1, pieceArea[keep] * mesh.cs * mesh.cs);
  return dropped;
}

void SetUpFilter(dtQueryFilter& f, uint32_t areaMask) {
  f.setIncludeFlags(static_cast<unsigned short>(areaMask & 0xffffu));
  f.setExcludeFlags(0);
  for (int a = 0; a < navarea::kCount; ++a)
    if (unsigned char r = ToRecastArea(a); r != RC_NULL_AREA) f.setAreaCost(r, NavMesh::GetAreaCost(a));
}

dtQueryFilter FilterFor(uint32_t areaMask) {
  dtQueryFilter f;
  SetUpFilter(f, areaMask);
  return f;
}

/// The filter of a nearest-point search: which polygons count depends on their flags only (area costs play no
/// part), so the filters of the last few masks are kept, keyed by the mask.
const dtQueryFilter& NearestFilter(uint32_t areaMask) {
  struct Kept {
    uint32_t mask = 0;
    bool set = false;
    dtQueryFilter filter;
  };
  static constexpr int kKept = 4;
  thread_local Kept kept[kKept];
  thread_local int next = 0;
  for (Kept& k : kept)
    if (k.set && k.mask == areaMask) return k.filter;
  Kept& k = kept[next];
  next = (next + 1) % kKept;
  k.filter = dtQueryFilter();
  SetUpFilter(k.filter, areaMask);
  k.mask = areaMask;
  k.set = true;
  return k.filter;
}

/// The polygons a nearest-point search may pick (those Detour's box query visits), each with its place in
/// Detour's visiting order and a lower bound of the measure Detour's search gives it (from the polygon's
/// bounds). Detour keeps the first polygon in its order with the smallest measure; measuring polygons by
/// increasing bound and stopping at a bound above the best measure found picks the same polygon with far fewer
/// measurements.
struct NearestCandidates {
  struct Candidate {
    float bound;
    int order;
    dtPolyRef ref;
  };
  static constexpr int kCapacity = 256;
  Candidate c[kCapacity];
  int n = 0;
  bool overflow = false;

  void Add(float bound, int order, dtPolyRef ref) {
    if (n == kCapacity) {
      overflow = true;
      return;
    }
    c[n++] = {bound, order, ref};
  }
};

/// At most the measure of any point of the (widened) box: a point outside the box in x or z is not over the
/// polygon, so its measure is the squared distance; over it, the measure is the squared height above the climb.
float MeasureBound(const NavMeshData::PolyBounds& b, const float* center, float climb) {
  float d[3];
  for (int k = 0; k < 3; ++k) d[k] = std::max(std::max(b.lo[k] - center[k], center[k] - b.hi[k]), 0.0f);
  if (d[0] == 0 && d[2] == 0) {
    const float above = std::max(d[1] - climb, 0.0f);
    return above * above;
  }
  return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

/// Collects the candidates from Detour's own box query (for meshes without the polygon grid).
class NearestPolyQuery final : public dtPolyQuery {
 public:
  NearestPolyQuery(const float* center, const dtNavMesh& nav, const dtMeshTile* boundsTile,
                   const std::vector<NavMeshData::PolyBounds>& bounds, NearestCandidates& out)
      : center_(center), nav_(nav), boundsTile_(boundsTile), bounds_(bounds), out_(out) {}

  void process(const dtMeshTile* tile, dtPoly** /*polys*/, dtPolyRef* refs, int count) override {
    const float climb = tile->header->walkableClimb;
    for (int i = 0; i < count; ++i) {
      float bound = 0;  // unknown bounds: always measured
      const unsigned int ip = nav_.decodePolyIdPoly(refs[i]);
      if (tile == boundsTile_ && ip < bounds_.size()) bound = MeasureBound(bounds_[ip], center_, climb);
      out_.Add(bound, out_.n, refs[i]);
    }
  }

 private:
  const float* center_;
  const dtNavMesh& nav_;
  const dtMeshTile* boundsTile_;
  const std::vector<NavMeshData::PolyBounds>& bounds_;
  NearestCandidates& out_;
};

/// Detour's quantised query box of a tile (as its box query makes it): clamped to the tile, rounded outwards to
/// the tile's bounding-volume units.
void QuantiseQueryBox(const dtMeshHeader& h, const float* qmin, const float* qmax, unsigned short* bmin,
                      unsigned short* bmax) {
  const float qfac = h.bvQuantFactor;
  for (int k = 0; k < 3; ++k) {
    const float lo = dtClamp(qmin[k], h.bmin[k], h.bmax[k]) - h.bmin[k];
    const float hi = dtClamp(qmax[k], h.bmin[k], h.bmax[k]) - h.bmin[k];
    bmin[k] = static_cast<unsigned short>(static_cast<unsigned short>(qfac * lo) & 0xfffe);
    bmax[k] = static_cast<unsigned short>(static_cast<unsigned short>(qfac * hi + 1) | 1);
  }
}

}  // namespace

void NavMeshSource::Add(const Vec3& a, const Vec3& b, const Vec3& c, int area) {
  int base = static_cast<int>(vertices.size() / 3);
  for (const Vec3& v : {a, b, c}) vertices.insert(vertices.end(), {v.x, v.y, v.z});
  triangles.insert(triangles.end(), {base, base + 1, base + 2});
  areas.push_back(static_cast<unsigned char>(std::clamp(area, 0, 255)));
}

NavMeshData::NavMeshData() = default;
NavMeshData::~NavMeshData() { Clear(); }

void NavMeshData::Clear() {
  dtFreeCrowd(crowd_);
  dtFreeNavMeshQuery(query_);
  dtFreeNavMesh(nav_);
  crowd_ = nullptr;
  query_ = nullptr;
  nav_ = nullptr;
  tris_ = {};
  polyBounds_.clear();
  grid_ = {};
  polys_ = 0;
  filterMasks_.clear();
}

int NavMeshData::CrowdFilter(uint32_t areaMask) {
  if (!crowd_) return 0;
  // Type 0 walks every area.
  if (filterMasks_.empty()) filterMasks_.push_back(navarea::kAllAreas);
  int type = -1;
  for (size_t i = 0; i < filterMasks_.size(); ++i)
    if (filterMasks_[i] == areaMask) type = static_cast<int>(i);
  if (type < 0) {
    if (filterMasks_.size() < static_cast<size_t>(DT_CROWD_MAX_QUERY_FILTER_TYPE)) {
      type = static_cast<int>(filterMasks_.size());
      filterMasks_.push_back(areaMask);
    } else {
      type = DT_CROWD_MAX_QUERY_FILTER_TYPE - 1;
      log::Warn("navigation: more than {} agent area masks; mask {:#x} walks with mask {:#x}",
                DT_CROWD_MAX_QUERY_FILTER_TYPE, areaMask, filterMasks_[static_cast<size_t>(type)]);
    }
  }
  SetUpFilter(*crowd_->getEditableFilter(type), filterMasks_[static_cast<size_t>(type)]);
  return type;
}

bool NavMeshData::Build(const NavMeshSource& src, const std::vector<NavMeshAreaBox>& boxes,
                        const NavMeshBuildSettings& s, const std::vector<NavMeshAreaPrism>& prisms) {
  Clear();
  settings_ = s;
  const int nverts = static_cast<int>(src.vertices.size() / 3);
  const int ntris = static_cast<int>(src.triangles.size() / 3);
  if (ntris == 0) {
    log::Warn("navigation: no source triangles; the navigation mesh is empty");
    return false;
  }
  if (!(s.cellSize > 0) || !(s.cellHeight > 0) || !(s.agentHeight > 0) || !(s.agentRadius >= 0) ||
      !(s.agentMaxClimb >= 0)) {
    log::Warn("navigation: invalid build settings (cell {} x {}, agent {} x {}); the navigation mesh is empty",
              s.cellSize, s.cellHeight, s.agentRadius, s.agentHeight);
    return false;
  }
  BuildContext ctx;
  rcConfig cfg;
  std::memset(&cfg, 0, sizeof(cfg));
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = std::clamp(s.agentMaxSlope, 0.0f, 90.0f);
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = static_cast<int>(s.minRegionArea / (cfg.cs * cfg.cs));
  cfg.mergeRegionArea = 400;
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = cfg.cs * 6;
  cfg.detailSampleMaxError = cfg.ch;
  rcCalcBounds(src.vertices.data(), nverts, cfg.bmin, cfg.bmax);
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  if (cfg.width <= 0 || cfg.height <= 0 || static_cast<int64_t>(cfg.width) * cfg.height > 64ll * 1024 * 1024) {
    log::Warn("navigation: source bounds give a {} x {} grid; the navigation mesh is empty", cfg.width, cfg.height);
    return false;
  }
  std::vector<uint8_t> key = NavMeshBuildCache::KeyOf(src, boxes, s, prisms);
  if (const NavMeshBuildCache::Entry* hit = NavMeshBuildCache::Find(key)) {
    auto* copy = static_cast<unsigned char*>(dtAlloc(static_cast<int>(hit->data.size()), DT_ALLOC_PERM));
    if (copy) {
      std::memcpy(copy, hit->data.data(), hit->data.size());
      return Adopt(copy, static_cast<int>(hit->data.size()), hit->polygons, s);
    }
  }

  // Areas: slope first (steep faces are never walkable), then the authored area.
  std::vector<unsigned char> areas(ntris);
  const float minUp = std::cos(cfg.walkableSlopeAngle * kDeg2Rad);
  for (int i = 0; i < ntris; ++i) {
    const float* a = &src.vertices[3 * src.triangles[3 * i]];
    const float* b = &src.vertices[3 * src.triangles[3 * i + 1]];
    const float* c = &src.vertices[3 * src.triangles[3 * i + 2]];
    Vec3 n = glm::cross(Vec3(c[0] - a[0], c[1] - a[1], c[2] - a[2]), Vec3(b[0] - a[0], b[1] - a[1], b[2] - a[2]));
    float len = glm::length(n);
    bool walkable = len > 1e-12f && std::abs(n.y / len) >= minUp;  // either winding
    areas[i] = walkable ? ToRecastArea(src.areas[i]) : RC_NULL_AREA;
  }

  Heightfield hf(rcAllocHeightfield());
  if (!hf || !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch) ||
      !rcRasterizeTriangles(&ctx, src.vertices.data(), nverts, src.triangles.data(), areas.data(), ntris, *hf,
                            cfg.walkableClimb)) {
    log::Error("navigation: rasterisation failed");
    return false;
  }
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);
  Compact chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf)) {
    log::Error("navigation: compact heightfield failed");
    return false;
  }
  hf.reset();
  // Volumes before erosion, so holes they cut widen by the agent radius like any other edge.
  for (const NavMeshAreaBox& box : boxes) {
    Vec3 lo = glm::min(box.min, box.max), hi = glm::max(box.min, box.max);
    rcMarkBoxArea(&ctx, &lo.x, &hi.x, ToRecastArea(box.area), *chf);
  }
  std::vector<float> corners;
  for (const NavMeshAreaPrism& prism : prisms) {
    if (prism.polygon.size() < 3) continue;
    corners.clear();
    for (const Vec3& v : prism.polygon) corners.insert(corners.end(), {v.x, prism.minY, v.z});
    rcMarkConvexPolyArea(&ctx, corners.data(), static_cast<int>(prism.polygon.size()), std::min(prism.minY, prism.maxY),
                         std::max(prism.minY, prism.maxY), ToRecastArea(prism.area), *chf);
  }
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) || !rcBuildDistanceField(&ctx, *chf) ||
      !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
    log::Error("navigation: region build failed");
    return false;
  }
  Contours cset(rcAllocContourSet());
  if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) {
    log::Error("navigation: contour build failed");
    return false;
  }
  PolyMesh pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) {
    log::Error("navigation: polygon mesh build failed");
    return false;
  }
  DetailMesh dmesh(rcAllocPolyMeshDetail());
  if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh)) {
    log::Error("navigation: detail mesh build failed");
    return false;
  }
  if (pmesh->npolys == 0) {
    log::Warn("navigation: the source has no walkable surface; the navigation mesh is empty");
    return false;
  }
  // Detour's filters test polygon flags, not areas: one flag bit per area.
  for (int i = 0; i < pmesh->npolys; ++i) {
    int area = FromRecastArea(pmesh->areas[i]);
    pmesh->flags[i] = static_cast<unsigned short>(area < navarea::kCount ? 1u << area : 0);
  }
  if (s.markDetached) MarkDetachedPieces(*pmesh);

  dtNavMeshCreateParams params;
  std::memset(&params, 0, sizeof(params));
  params.verts = pmesh->verts;
  params.vertCount = pmesh->nverts;
  params.polys = pmesh->polys;
  params.polyAreas = pmesh->areas;
  params.polyFlags = pmesh->flags;
  params.polyCount = pmesh->npolys;
  params.nvp = pmesh->nvp;
  params.detailMeshes = dmesh->meshes;
  params.detailVerts = dmesh->verts;
  params.detailVertsCount = dmesh->nverts;
  params.detailTris = dmesh->tris;
  params.detailTriCount = dmesh->ntris;
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentMaxClimb;
  rcVcopy(params.bmin, pmesh->bmin);
  rcVcopy(params.bmax, pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&params, &data, &size)) {
    log::Error("navigation: detour data build failed ({} polygons)", pmesh->npolys);
    return false;
  }
  NavMeshBuildCache::Store(std::move(key), data, static_cast<size_t>(size), pmesh->npolys);
  const int polygons = pmesh->npolys;
  // The voxel fields and meshes of the build go before the mesh is set up.
  pmesh.reset();
  dmesh.reset();
  cset.reset();
  chf.reset();
  // The voxel fields of the build are freed by now; their pages go back to the system.
  ReleaseFreeHeap();
  return Adopt(data, size, polygons, s);
}

bool NavMeshData::Adopt(unsigned char* data, int size, int polygons, const NavMeshBuildSettings& s) {
  nav_ = dtAllocNavMesh();
  if (!nav_ || dtStatusFailed(nav_->init(data, size, DT_TILE_FREE_DATA))) {
    dtFree(data);
    log::Error("navigation: detour mesh init failed");
    Clear();
    return false;
  }
  query_ = dtAllocNavMeshQuery();
  crowd_ = dtAllocCrowd();
  if (!query_ || dtStatusFailed(query_->init(nav_, 4096)) || !crowd_ ||
      !crowd_->init(256, std::max(s.agentRadius, 0.1f) * 4, nav_)) {
    log::Error("navigation: detour query or crowd init failed");
    Clear();
    return false;
  }
  polys_ = polygons;

  // Triangulation from the detail mesh (the polygons with their heights restored).
  const dtNavMesh* cnav = nav_;
  const dtMeshTile* tile = cnav->getTile(0);
  for (int p = 0; tile && p < tile->header->polyCount; ++p) {
    const dtPoly& poly = tile->polys[p];
    if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
    if (poly.flags & navarea::kDetachedFlag) continue;  // a piece nothing walks onto
    const dtPolyDetail& pd = tile->detailMeshes[p];
    int area = FromRecastArea(poly.getArea());
    for (int t = 0; t < pd.triCount; ++t) {
      const unsigned char* tv = &tile->detailTris[(pd.triBase + t) * 4];
      for (int k = 0; k < 3; ++k) {
        const float* v = tv[k] < poly.vertCount ? &tile->verts[poly.verts[tv[k]] * 3]
                                                : &tile->detailVerts[(pd.vertBase + tv[k] - poly.vertCount) * 3];
        tris_.indices.push_back(static_cast<uint32_t>(tris_.vertices.size()));
        tris_.vertices.emplace_back(v[0], v[1], v[2]);
      }
      tris_.areas.push_back(area);
    }
  }

  // Polygon bounds for nearest-point searches. Detour's closest points are blends of these vertices; the margin
  // covers their rounding many times over.
  if (tile) {
    float extent = 1;
    for (int k = 0; k < 3; ++k)
      extent = std::max({extent, std::abs(tile->header->bmin[k]), std::abs(tile->header->bmax[k])});
    const float margin = 1e-3f + extent * 1e-5f;
    polyBounds_.resize(static_cast<size_t>(tile->header->polyCount));
    for (int p = 0; p < tile->header->polyCount; ++p) {
      const dtPoly& poly = tile->polys[p];
      PolyBounds& b = polyBounds_[static_cast<size_t>(p)];
      for (int k = 0; k < 3; ++k) b.lo[k] = FLT_MAX, b.hi[k] = -FLT_MAX;
      auto grow = [&](const float* v) {
        for (int k = 0; k < 3; ++k) b.lo[k] = std::min(b.lo[k], v[k]), b.hi[k] = std::max(b.hi[k], v[k]);
      };
      for (int j = 0; j < poly.vertCount; ++j) grow(&tile->verts[poly.verts[j] * 3]);
      if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION || !tile->detailMeshes) {
        // No detail mesh to bound: measured always.
        for (int k = 0; k < 3; ++k) b.lo[k] = -FLT_MAX, b.hi[k] = FLT_MAX;
        continue;
      }
      const dtPolyDetail& pd = tile->detailMeshes[p];
      for (unsigned int j = 0; j < pd.vertCount; ++j) grow(&tile->detailVerts[(pd.vertBase + j) * 3]);
      for (int k = 0; k < 3; ++k) b.lo[k] -= margin, b.hi[k] += margin;
    }
    BuildPolyGrid(*tile);
  }
  return true;
}

void NavMeshData::BuildPolyGrid(const dtMeshTile& tile) {
  grid_ = {};
  const dtMeshHeader& h = *tile.header;
  if (!tile.bvTree || h.bvNodeCount <= 0 || h.offMeshConCount > 0 || !(h.bvQuantFactor > 0) ||
      polyBounds_.size() != static_cast<size_t>(h.polyCount))
    return;
  for (int i = 0; i < h.bvNodeCount; ++i) {
    const dtBVNode& node = tile.bvTree[i];
    if (node.i < 0) continue;
    if (node.i >= h.polyCount) {  // not a tree Detour built: its own query then
      grid_ = {};
      return;
    }
    PolyGrid::Leaf& leaf = grid_.leaves.emplace_back();
    for (int k = 0; k < 3; ++k) leaf.qlo[k] = node.bmin[k], leaf.qhi[k] = node.bmax[k];
    leaf.poly = node.i;
    leaf.order = i;
  }
  // Cells of about four metres over the tile in x and z (a query of two metres either way spans two or three).
  grid_.cell = std::max(1, static_cast<int>(4.0f * h.bvQuantFactor));
  const float qx = (h.bmax[0] - h.bmin[0]) * h.bvQuantFactor, qz = (h.bmax[2] - h.bmin[2]) * h.bvQuantFactor;
  grid_.nx = std::clamp(static_cast<int>(qx) / grid_.cell + 1, 1, 256);
  grid_.nz = std::clamp(static_cast<int>(qz) / grid_.cell + 1, 1, 256);
  grid_.start.assign(static_cast<size_t>(grid_.nx * grid_.nz + 1), 0);
  for (PolyGrid::Leaf& b : grid_.leaves) {
    b.cx = static_cast<unsigned short>(grid_.CellX(b.qlo[0]));
    b.cz = static_cast<unsigned short>(grid_.CellZ(b.qlo[2]));
  }
  auto each = [&](const PolyGrid::Leaf& b, auto&& f) {
    for (int cz = grid_.CellZ(b.qlo[2]); cz <= grid_.CellZ(b.qhi[2]); ++cz)
      for (int cx = grid_.CellX(b.qlo[0]); cx <= grid_.CellX(b.qhi[0]); ++cx) f(cz * grid_.nx + cx);
  };
  for (const PolyGrid::Leaf& b : grid_.leaves) each(b, [&](int cell) { ++grid_.start[static_cast<size_t>(cell) + 1]; });
  for (size_t i = 1; i < grid_.start.size(); ++i) grid_.start[i] += grid_.start[i - 1];
  grid_.cellLeaves.resize(static_cast<size_t>(grid_.start.back()));
  std::vector<int> fill(grid_.start.begin(), grid_.start.end() - 1);
  for (int l = 0; l < static_cast<int>(grid_.leaves.size()); ++l)
    each(grid_.leaves[static_cast<size_t>(l)],
         [&](int cell) { grid_.cellLeaves[static_cast<size_t>(fill[static_cast<size_t>(cell)]++)] = l; });
}

bool NavMeshData::Nearest(const Vec3& p, const Vec3& ext, uint32_t areaMask, Vec3& out, uint64_t& ref) const {
  if (!query_) return false;
  const dtQueryFilter& filter = NearestFilter(areaMask);
  const dtNavMesh& nav = *nav_;
  const dtMeshTile* tile = nav.getTile(0);
  NearestCandidates cands;
  if (!grid_.start.empty() && IsFinite(p) && IsFinite(ext) && ext.x >= 0 && ext.y >= 0 && ext.z >= 0) {
    // The polygons Detour's box query visits, found through the grid: those whose bounding-volume leaf overlaps
    // the quantised query box and that pass the filter, in the order of their leaves.
    const dtMeshHeader& h = *tile->header;
    float qmin[3], qmax[3];
    dtVsub(qmin, &p.x, &ext.x);
    dtVadd(qmax, &p.x, &ext.x);
    int minx, miny, maxx, maxy;
    nav.calcTileLoc(qmin, &minx, &miny);
    nav.calcTileLoc(qmax, &maxx, &maxy);
    if (h.x >= minx && h.x <= maxx && h.y >= miny && h.y <= maxy) {
      unsigned short bmin[3], bmax[3];
      QuantiseQueryBox(h, qmin, qmax, bmin, bmax);
      const int cx0 = grid_.CellX(bmin[0]), cx1 = grid_.CellX(bmax[0]);
      const int cz0 = grid_.CellZ(bmin[2]), cz1 = grid_.CellZ(bmax[2]);
      const dtPolyRef base = nav.getPolyRefBase(tile);
      const unsigned short include = filter.getIncludeFlags(), exclude = filter.getExcludeFlags();
      for (int cz = cz0; cz <= cz1; ++cz)
        for (int cx = cx0; cx <= cx1; ++cx) {
          const int cell = cz * grid_.nx + cx;
          for (int i = grid_.start[cell]; i < grid_.start[cell + 1]; ++i) {
            const PolyGrid::Leaf& b = grid_.leaves[static_cast<size_t>(grid_.cellLeaves[i])];
            // Each leaf once: in the first cell it shares with the query.
            if (cx != std::max<int>(b.cx, cx0) || cz != std::max<int>(b.cz, cz0)) continue;
            if (bmin[0] > b.qhi[0] || bmax[0] < b.qlo[0] || bmin[1] > b.qhi[1] || bmax[1] < b.qlo[1] ||
                bmin[2] > b.qhi[2] || bmax[2] < b.qlo[2])
              continue;
            const unsigned short flags = tile->polys[b.poly].flags;  // Detour's filter test
            if (!(flags & include) || (flags & exclude)) continue;
            cands.Add(MeasureBound(polyBounds_[static_cast<size_t>(b.poly)], &p.x, h.walkableClimb), b.order,
                      base | static_cast<dtPolyRef>(b.poly));
          }
        }
    }
  } else {
    NearestPolyQuery q(&p.x, nav, tile, polyBounds_, cands);
    if (dtStatusFailed(query_->queryPolygons(&p.x, &ext.x, &filter, &q))) return false;
  }
  if (cands.overflow) return NearestByDetour(p, ext, areaMask, out, ref);
  NearestCandidates::Candidate* c = cands.c;
  int left = cands.n;
  // Detour's measure: the squared distance to the closest point, or, for a point over the polygon, the squared
  // height beyond the climb height (so a floor a step below wins over a wall beside).
  const float climb = tile ? tile->header->walkableClimb : 0;
  dtPolyRef best = 0;
  float bestMeasure = FLT_MAX;
  int bestOrder = INT_MAX;
  float bestPt[3] = {0, 0, 0};
  // Polygons by bound, then by Detour's order; the few measured are picked from the rest each time.
  while (left > 0) {
    int pick = 0;
    for (int i = 1; i < left; ++i)
      if (c[i].bound < c[pick].bound || (c[i].bound == c[pick].bound && c[i].order < c[pick].order)) pick = i;
    const NearestCandidates::Candidate cand = c[pick];
    c[pick] = c[--left];
    if (cand.bound > bestMeasure) break;
    if (best && cand.bound == bestMeasure && cand.order > bestOrder) continue;
    float pt[3], diff[3];
    bool over = false;
    query_->closestPointOnPoly(cand.ref, &p.x, pt, &over);
    dtVsub(diff, &p.x, pt);
    float measure;
    if (over) {
      measure = dtAbs(diff[1]) - climb;
      measure = measure > 0 ? measure * measure : 0;
    } else {
      measure = dtVlenSqr(diff);
    }
    if (measure < bestMeasure || (best && measure == bestMeasure && cand.order < bestOrder)) {
      best = cand.ref;
      bestMeasure = measure;
      bestOrder = cand.order;
      dtVcopy(bestPt, pt);
    }
  }
  if (!best) return false;
  out = Vec3(bestPt[0], bestPt[1], bestPt[2]);
  ref = best;
  return true;
}

bool NavMeshData::NearestByDetour(const Vec3& p, const Vec3& ext, uint32_t areaMask, Vec3& out, uint64_t& ref) const {
  if (!query_) return false;
  dtQueryFilter filter = FilterFor(areaMask);
  dtPolyRef r = 0;
  float pt[3];
  dtStatus st = query_->findNearestPoly(&p.x, &ext.x, &filter, &r, pt);
  if (dtStatusFailed(st) || !r) return false;
  out = Vec3(pt[0], pt[1], pt[2]);
  ref = r;
  return true;
}

std::optional<NavMeshHit> NavMeshData::Sample(const Vec3& p, float d, uint32_t areaMask) const {
  Vec3 pt;
  uint64_t ref = 0;
  if (!Nearest(p, Vec3(d, d, d), areaMask, pt, ref)) return std::nullopt;
  float dist = Distance(p, pt);
  if (dist > d) return std::nullopt;
  unsigned char area = 0;
  nav_->getPolyArea(static_cast<dtPolyRef>(ref), &area);
  return NavMeshHit{pt, dist, FromRecastArea(area)};
}

}  // namespace eng
