/*
 * Turns the colliders under a game object into world-space triangles and builds a navigation mesh
 * from them. BuildNavMesh drives it: Collect gathers the triangles, CollectVolumes turns the area
 * volumes into padded convex prisms, and a new NavMeshData is built from both along with the area
 * boxes. The surface owns the result in data_, and NavigationWorld is told before the old mesh is
 * dropped, so that call can still use it. Triangles passed to AddTriangles persist in extra_ and
 * join every later build.
 */
#include "engine/navigation/NavMeshSurface.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"

namespace eng {

namespace {

// Bits 0, 1 and 2 of a corner's index pick the positive side in x, y and z, so corner 5 is (+x,
// -y, +z). The face table relies on this numbering and lists corners around each face's edge,
// which lets the diagonal from first to third split it into two triangles.
void AddBox(NavMeshSource& src, const Transform& t, const Vec3& center, const Vec3& size, int area) {
  Vec3 h = size * 0.5f;
  Vec3 c[8];
  for (int i = 0; i < 8; ++i)
    c[i] = t.TransformPoint(center + Vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z));
  const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  for (auto& f : faces) {
    src.Add(c[f[0]], c[f[1]], c[f[2]], area);
    src.Add(c[f[0]], c[f[2]], c[f[3]], area);
  }
}

// A closed prism of `sides` around `axis` (index), covering [-halfLen, halfLen] along it.
void AddPrism(NavMeshSource& src, const Transform& t, const Vec3& center, int axis, float radius, float halfLen,
              int area, int sides = 12) {
  auto point = [&](float ang, float along) {
    Vec3 p(0);
    p[axis] = along;
    p[(axis + 1) % 3] = radius * std::cos(ang);
    p[(axis + 2) % 3] = radius * std::sin(ang);
    return t.TransformPoint(center + p);
  };
  Vec3 top = t.TransformPoint(center + Vec3(axis == 0 ? halfLen : 0, axis == 1 ? halfLen : 0, axis == 2 ? halfLen : 0));
  Vec3 bottom =
      t.TransformPoint(center - Vec3(axis == 0 ? halfLen : 0, axis == 1 ? halfLen : 0, axis == 2 ? halfLen : 0));
  // Each side adds one triangle to each end cap and two to the wall, so 12 sides give 48
  // triangles.
  for (int i = 0; i < sides; ++i) {
    float a0 = 2 * kPi * i / sides, a1 = 2 * kPi * (i + 1) / sides;
    Vec3 p0 = point(a0, halfLen), p1 = point(a1, halfLen), q0 = point(a0, -halfLen), q1 = point(a1, -halfLen);
    src.Add(top, p0, p1, area);
    src.Add(bottom, q1, q0, area);
    src.Add(p0, q0, q1, area);
    src.Add(p0, q1, p1, area);
  }
}

// Convex hull (x and z) of `pts`, counter-clockwise; collinear points dropped.
std::vector<Vec3> Hull(std::vector<Vec3> pts) {
  // The chains below need the points in x order, with z breaking ties.
  std::sort(pts.begin(), pts.end(),
            [](const Vec3& a, const Vec3& b) { return a.x < b.x || (a.x == b.x && a.z < b.z); });
  if (pts.size() < 3) return pts;
  auto cross = [](const Vec3& o, const Vec3& a, const Vec3& b) {
    return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x);
  };
  // The two chains together can briefly hold more than the input count, hence the double size.
  std::vector<Vec3> h(2 * pts.size());
  size_t k = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
    h[k++] = pts[i];
  }
  // Walks back from the second-last point for the other chain. The limit `lower` keeps the pops
  // from eating into the finished first chain.
  for (size_t i = pts.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && cross(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
    h[k++] = pts[i];
  }
  // The second chain ends on the starting point again, so the last entry is dropped. If all points
  // lie on one line, only two remain.
  h.resize(k - 1);
  return h;
}

}  // namespace

// A tilted volume becomes its footprint in x and z, extruded between its lowest and highest
// corner, so it can cover more than the box itself. Padding widens only the footprint, in world
// units, and a negative one counts as zero.
NavMeshAreaPrism NavMeshAreaVolume::WorldPrism() const {
  NavMeshAreaPrism prism;
  prism.area = area;
  const Transform& t = *transform();
  const Vec3 h = glm::abs(size) * 0.5f;
  const float pad = std::max(0.0f, padding);
  std::vector<Vec3> pts;
  prism.minY = std::numeric_limits<float>::max();
  prism.maxY = std::numeric_limits<float>::lowest();
  for (int i = 0; i < 8; ++i) {
    const Vec3 c = t.TransformPoint(center + Vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z));
    prism.minY = std::min(prism.minY, c.y);
    prism.maxY = std::max(prism.maxY, c.y);
    if (pad == 0) {
      pts.push_back(c);
      continue;
    }
    // An octagon around each corner whose sides lie `pad` out: the hull is at least `pad` out everywhere.
    const float r = pad / std::cos(kPi / 8);
    // With a padding of 0.5, r is about 0.541: the octagon's corners lie that far out and the
    // middles of its sides exactly 0.5.
    for (int k = 0; k < 8; ++k) {
      const float a = kPi / 4 * static_cast<float>(k);
      pts.push_back(c + Vec3(r * std::cos(a), 0, r * std::sin(a)));
    }
  }
  prism.polygon = Hull(std::move(pts));
  return prism;
}

NavMeshSurface::NavMeshSurface() = default;
NavMeshSurface::~NavMeshSurface() = default;

void NavMeshSurface::OnEnable() { NavigationWorld::Instance().AddSurface(*this); }

void NavMeshSurface::OnDisable() {
  if (NavigationWorld* w = NavigationWorld::Find()) w->RemoveSurface(*this);
}

// Vertices are taken as world space, without the surface's transform. One bad index drops its
// whole triangle, and one or two leftover indices at the end are ignored. Nothing changes in the
// mesh until the next BuildNavMesh.
void NavMeshSurface::AddTriangles(const std::vector<Vec3>& v, const std::vector<uint32_t>& idx, int area) {
  size_t bad = 0;
  for (size_t i = 0; i + 2 < idx.size(); i += 3) {
    if (idx[i] >= v.size() || idx[i + 1] >= v.size() || idx[i + 2] >= v.size()) {
      ++bad;
      continue;
    }
    extra_.Add(v[idx[i]], v[idx[i + 1]], v[idx[i + 2]], area);
  }
  if (bad) log::Warn("navigation: '{}' skips {} triangles with indices out of range", name(), bad);
}

void NavMeshSurface::Collect(NavMeshSource& src) const {
  // Assignment discards whatever src held, so this has to come before the colliders are added.
  src = extra_;
  for (Collider* c : gameObject()->GetComponentsInChildren<Collider>()) {
    if (!c->enabled() || c->isTrigger()) continue;
    if (RigidBody* b = c->gameObject()->GetComponentInParent<RigidBody>(); b && b->enabled()) continue;
    GameObject* go = c->gameObject();
    if (!(layerMask & (1u << go->layer()))) continue;
    auto tagged = tagAreas.find(go->tag());
    int area = tagged != tagAreas.end() ? tagged->second : defaultArea;
    const Transform& t = *go->transform();
    if (auto* box = dynamic_cast<BoxCollider*>(c)) {
      AddBox(src, t, box->center(), box->size(), area);
    } else if (auto* sphere = dynamic_cast<SphereCollider*>(c)) {
      // A sphere becomes an upright prism with flat ends: radius 1 gives one 2 high, whose corners
      // lie on the radius.
      AddPrism(src, t, sphere->center(), 1, sphere->radius(), sphere->radius(), area);
    } else if (auto* cap = dynamic_cast<CapsuleCollider*>(c)) {
      AddPrism(src, t, cap->center(), cap->direction(), cap->radius(), cap->height() * 0.5f, area);
    } else if (auto* mesh = dynamic_cast<MeshCollider*>(c)) {
      const auto& v = mesh->vertices();
      const auto& idx = mesh->indices();
      for (size_t i = 0; i + 2 < idx.size(); i += 3)
        if (idx[i] < v.size() && idx[i + 1] < v.size() && idx[i + 2] < v.size())
          src.Add(t.TransformPoint(v[idx[i]]), t.TransformPoint(v[idx[i + 1]]), t.TransformPoint(v[idx[i + 2]]), area);
    }
  }
}

bool NavMeshSurface::BuildNavMesh() {
  NavMeshSource src;
  Collect(src);
  sourceTriangles_ = src.triangles.size() / 3;
  NavigationWorld* world = &NavigationWorld::Instance();
  // Must run while data_ still holds the old mesh, as the reference passed dies with the
  // assignment below.
  if (data_) world->MeshChanging(*data_);
  auto fresh = std::make_unique<NavMeshData>();
  bool ok = fresh->Build(src, areaBoxes, settings, CollectVolumes());
  if (!ok) log::Warn("navigation: '{}' has no navigation mesh ({} source triangles)", name(), sourceTriangles_);
  // A failed build replaces the old mesh too, so data_ can be non-null yet hold no valid mesh.
  data_ = std::move(fresh);
  if (ok) world->MeshBuilt();
  return ok;
}

std::vector<NavMeshAreaPrism> NavMeshSurface::CollectVolumes() const {
  std::vector<NavMeshAreaVolume*> volumes;
  for (NavMeshAreaVolume* v : gameObject()->GetComponentsInChildren<NavMeshAreaVolume>())
    if (v->isActiveAndEnabled()) volumes.push_back(v);
  // Later prisms win where they overlap, so ascending order lets priority 5 override priority 0.
  // The stable sort keeps equal priorities in the order the components were found.
  std::stable_sort(volumes.begin(), volumes.end(),
                   [](const NavMeshAreaVolume* a, const NavMeshAreaVolume* b) { return a->priority < b->priority; });
  std::vector<NavMeshAreaPrism> out;
  for (const NavMeshAreaVolume* v : volumes) out.push_back(v->WorldPrism());
  return out;
}

void NavMeshSurface::RemoveData() {
  if (!data_) return;
  if (NavigationWorld* w = NavigationWorld::Find()) w->MeshChanging(*data_);
  data_.reset();
}

}  // namespace eng
