#include "game/stages/StageBuilder.h"

#include <tuple>

#include "engine/core/GameObject.h"
#include "engine/core/GenerationCache.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/navigation/NavMeshSurface.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/MeshBuilders.h"
#include "engine/render/MeshRenderer.h"
#include "game/core/Layers.h"
#include "game/stages/HazardFactory.h"
#include "game/stages/KillZone.h"
#include "game/stages/LightSettingController.h"

namespace {

void AddTriangle(eng::Mesh& m, const eng::Vec3& a, const eng::Vec3& b, const eng::Vec3& c, const eng::Vec3& n) {
  uint32_t base = static_cast<uint32_t>(m.positions.size());
  for (const eng::Vec3& p : {a, b, c}) {
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.uvs.push_back(eng::Vec2(p.x + p.z, p.y));
  }
  eng::Vec3 cr = glm::cross(b - a, c - a);
  if (glm::dot(cr, n) < 0)
    m.indices.insert(m.indices.end(), {base, base + 2, base + 1});
  else
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
}

void AddQuad(eng::Mesh& m, const eng::Vec3& a, const eng::Vec3& b, const eng::Vec3& c, const eng::Vec3& d) {
  eng::Vec3 n = glm::normalize(glm::cross(b - a, c - a));
  AddTriangle(m, a, b, c, n);
  AddTriangle(m, a, c, d, n);
}

/// Colours every vertex; the shared materials multiply the swatch by it.
void Paint(eng::Mesh& m, const eng::Color& c) {
  m.colors.assign(m.positions.size(), c.ToVec4());
  m.MarkChanged();
}

/// Standing props at least this tall and at most this wide get a contact shadow.
constexpr float kShadowMinHeight = 0.5f;
constexpr float kShadowMaxFootprint = 5.0f;

/// Water volumes at least this wide (both ways) are a sea around the stage.
constexpr float kSeaMinSize = 30.0f;
/// Side of the drawn sea: past the far end of every theme's fog.
constexpr float kSeaDrawnSize = 400.0f;

eng::GameObject* Child(const std::string& name, eng::Transform* parent, const eng::Vec3& pos) {
  eng::GameObject* go = eng::GameObject::Create(name, parent);
  go->transform()->SetLocalPosition(pos);
  return go;
}

// A piece's mesh is made from its shape, size, corner radius and colour alone; pieces (of this stage or of the last
// one built, the same layout again for the next match) that agree on them share it.
using PieceMeshKey = std::tuple<int, float, float, float, float, float, float, float, float>;
eng::GenerationCache<PieceMeshKey, std::shared_ptr<eng::Mesh>>& PieceMeshes() {
  static eng::GenerationCache<PieceMeshKey, std::shared_ptr<eng::Mesh>> cache;
  return cache;
}

std::shared_ptr<eng::Mesh> SharedPieceMesh(const StagePiece& p) {
  const PieceMeshKey key{
      static_cast<int>(p.shape), p.size.x, p.size.y, p.size.z, p.round, p.color.r, p.color.g, p.color.b, p.color.a};
  return PieceMeshes().GetOrMake(key, [&] { return PieceMesh(p); });
}

void BuildPiece(const StagePiece& p, eng::Transform* root) {
  eng::GameObject* go = Child(p.name, root, p.position);
  go->transform()->SetLocalRotation(eng::Euler(p.euler));
  go->SetLayer(p.floor ? kStageFloorLayer : kStagePropLayer);
  auto mesh = SharedPieceMesh(p);
  auto* r = go->AddComponent<eng::MeshRenderer>();
  r->mesh = mesh;
  if (p.lift != 0.0f) {
    // The drawn copy only: the collider (and so the navigation mesh) keeps the authored shape.
    auto drawn = std::make_shared<eng::Mesh>();
    drawn->name = mesh->name;
    const eng::Vec3 up = glm::inverse(eng::Euler(p.euler)) * eng::Vec3(0, p.lift, 0);
    drawn->Append(*mesh, glm::translate(eng::Mat4(1.0f), up));
    r->mesh = drawn;
  }
  r->SetSharedMaterial(p.glow ? LightSettingController::SharedMatEmission() : LightSettingController::SharedMat());
  if (p.art == "burner") r->SetSharedMaterial(LightSettingController::SharedBurnerMat());
  // Floors receive the light's shadows; casting them too would mostly shade the void under the stage.
  r->castShadows = !p.floor;
  if (p.solid) {
    switch (p.shape) {
      case PieceShape::Box:
      case PieceShape::RoundedBox:
        go->AddComponent<eng::BoxCollider>()->SetSize(p.size);
        break;
      case PieceShape::Sphere:
        go->AddComponent<eng::SphereCollider>()->SetRadius(std::min({p.size.x, p.size.y, p.size.z}) * 0.5f);
        break;
      default:
        go->AddComponent<eng::MeshCollider>()->SetMesh(mesh->positions, mesh->indices);
        break;
    }
  }
  // A soft contact shadow under the standing props (crates, barrels, trunks, machines) grounds them on the floor
  // the way the characters' shadows ground them; wide or flat pieces (hulls, rugs, tiles) go without.
  // A round shadow only suits roundish footprints: long rows and planks go without.
  const float footprint = std::max(p.size.x, p.size.z);
  const bool roundish = footprint <= 2.2f * std::max(std::min(p.size.x, p.size.z), 1e-3f);
  if (!p.floor && p.solid && roundish && p.size.y >= kShadowMinHeight && footprint <= kShadowMaxFootprint) {
    eng::GameObject* shade = eng::GameObject::Create("Shadow", root);
    shade->transform()->SetLocalPosition(p.position - eng::Vec3(0, p.size.y * 0.5f - 0.05f, 0));
    auto* blob = shade->AddComponent<eng::BlobShadow>();
    blob->radius = footprint * 0.75f;
    blob->opacity = 0.35f;
  }
  if (p.activation && p.activation->entry && p.activation->activationType != "AlwaysOn")
    BuildHazard("PropActivator", *p.activation->entry, go->transform());
}

void BuildKillZoneOf(const StageKillZone& z, eng::Transform* root) {
  eng::GameObject* surface = nullptr;
  if (z.spawnHeight) {
    surface = Child(z.name + " Surface", root, eng::Vec3(z.position.x, *z.spawnHeight, z.position.z));
    surface->SetLayer(layer::kWater);
    if (z.showSurface) {
      auto* r = surface->AddComponent<eng::MeshRenderer>();
      // A sea around the stage is drawn out to the fogged horizon instead of ending in a hard edge in mid-air;
      // the kill volume keeps its authored size. Pools inside a stage are drawn as they are.
      const bool sea = z.effect == KillEffect::water && z.size.x >= kSeaMinSize && z.size.z >= kSeaMinSize;
      r->mesh = sea ? eng::meshes::Plane(kSeaDrawnSize, kSeaDrawnSize, 16) : eng::meshes::Plane(z.size.x, z.size.z, 4);
      r->SetSharedMaterial(z.effect == KillEffect::acid ? LightSettingController::SharedAcidMat() : LightSettingController::SharedWaterMat());
    }
  }
#if __has_include("game/stages/KillZone.cpp")
  eng::GameObject* zone = BuildKillZone(root, z.position, z.size, z.effect, surface);
#else
  // The kill-zone component is not in the build yet: the tagged trigger volume alone.
  (void)surface;
  eng::GameObject* zone = Child("KillZone", root, z.position);
  zone->SetTag(KillZone::kTag);
  auto* box = zone->AddComponent<eng::BoxCollider>();
  box->SetSize(z.size);
  box->SetTrigger(true);
#endif
  if (zone) zone->SetName(z.name);
}

std::vector<eng::Ref<eng::Transform>> Points(const std::vector<eng::Vec3>& points, const std::string& name,
                                             eng::Transform* parent) {
  std::vector<eng::Ref<eng::Transform>> out;
  for (size_t i = 0; i < points.size(); ++i)
    out.emplace_back(Child(name + " " + std::to_string(i), parent, points[i])->transform());
  return out;
}

void BuildTutorialExtras(const TutorialLayout& t, eng::GameObject* root) {
  auto* refs = root->AddComponent<OBStageRefs>();
  eng::GameObject* orbit = Child("BotSpawnOrbit", root->transform(), t.aiSpawnParent);
  refs->aiSpawnPoints = Points(t.aiSpawnPoints, "BotSpawnPoint", orbit->transform());
  refs->finalSpawnPoint = Child("BossSpawnPoint", root->transform(), t.finalSpawnPoint)->transform();

  // A soft cone of light over the boss's spawn point, shown during its entrance.
  eng::GameObject* spot = Child("Spotlight", root->transform(), t.spotlightPosition);
  eng::GameObject* beam = Child("Beam", spot->transform(), eng::Vec3(0, -t.spotlightPosition.y * 0.5f, 0));
  auto* r = beam->AddComponent<eng::MeshRenderer>();
  float h = std::max(1.0f, t.spotlightPosition.y - t.finalSpawnPoint.y);
  r->mesh = eng::meshes::Cone(h * 0.35f, h, 32);
  beam->transform()->SetLocalPosition(eng::Vec3(0, -h * 0.5f, 0));
  beam->transform()->SetLocalRotation(eng::Euler(180, 0, 0));
  auto mat = eng::Material::Create("Transparent", t.spotlightColor);
  mat->SetColor("_EmissionColor", eng::Color(0.4f, 0.38f, 0.25f, 1));
  r->SetSharedMaterial(mat);
  spot->SetActive(false);
  refs->spotlight = spot;

  eng::GameObject* zone = Child("TutorialAttackZone", root->transform(), t.attackZonePosition);
  zone->SetTag("TutorialAttackZone");
  zone->SetLayer(layer::kIgnoreRaycast);
  auto* box = zone->AddComponent<eng::BoxCollider>();
  box->SetSize(t.attackZoneSize);
  box->SetTrigger(true);
}

}  // namespace

std::shared_ptr<eng::Mesh> RampMesh(const eng::Vec3& size) {
  auto m = std::make_shared<eng::Mesh>();
  const eng::Vec3 h = size * 0.5f;
  // Low edge at -z (y = -h.y), high edge at +z (y = +h.y).
  eng::Vec3 bl(-h.x, -h.y, -h.z), br(h.x, -h.y, -h.z), tl(-h.x, -h.y, h.z), tr(h.x, -h.y, h.z);
  eng::Vec3 ul(-h.x, h.y, h.z), ur(h.x, h.y, h.z);
  AddQuad(*m, bl, ul, ur, br);                       // slope
  AddQuad(*m, tl, tr, ur, ul);                       // back wall
  AddQuad(*m, bl, br, tr, tl);                       // bottom
  AddTriangle(*m, bl, tl, ul, eng::Vec3(-1, 0, 0));  // left side
  AddTriangle(*m, br, ur, tr, eng::Vec3(1, 0, 0));   // right side
  // Fix the quads' normals to face outwards.
  auto outward = [&](size_t tri, const eng::Vec3& n) {
    for (int k = 0; k < 3; ++k) m->normals[tri * 3 + k] = n;
    uint32_t* idx = &m->indices[tri * 3];
    eng::Vec3 cr = glm::cross(m->positions[idx[1]] - m->positions[idx[0]], m->positions[idx[2]] - m->positions[idx[0]]);
    if (glm::dot(cr, n) < 0) std::swap(idx[1], idx[2]);
  };
  eng::Vec3 slope = glm::normalize(eng::Vec3(0, size.z, -size.y));
  outward(0, slope);
  outward(1, slope);
  outward(2, eng::Vec3(0, 0, 1));
  outward(3, eng::Vec3(0, 0, 1));
  outward(4, eng::Vec3(0, -1, 0));
  outward(5, eng::Vec3(0, -1, 0));
  m->name = "Ramp";
  m->MarkChanged();
  return m;
}

std::shared_ptr<eng::Mesh> PieceMesh(const StagePiece& p) {
  std::shared_ptr<eng::Mesh> m;
  switch (p.shape) {
    case PieceShape::Box:
      m = eng::meshes::Box(p.size);
      break;
    case PieceShape::RoundedBox:
      m = eng::meshes::RoundedBox(p.size, p.round, 4);
      break;
    case PieceShape::Cylinder: {
      m = eng::meshes::Cylinder(0.5f, 1.0f, 32);
      for (auto& v : m->positions) v *= p.size;
      break;
    }
    case PieceShape::Cone: {
      m = eng::meshes::Cone(0.5f, 1.0f, 32);
      for (auto& v : m->positions) v *= p.size;
      break;
    }
    case PieceShape::Sphere: {
      m = eng::meshes::Sphere(0.5f, 24, 16);
      for (auto& v : m->positions) v *= p.size;
      break;
    }
    case PieceShape::Ramp:
      m = RampMesh(p.size);
      break;
  }
  if (p.shape == PieceShape::Cylinder || p.shape == PieceShape::Cone || p.shape == PieceShape::Sphere) {
    if (p.size.x != p.size.y || p.size.y != p.size.z) m->RecalculateNormals();
  }
  Paint(*m, p.color);
  return m;
}

eng::GameObject* BuildStage(const std::shared_ptr<const StageLayout>& layout, eng::Transform* parent) {
  eng::GameObject* root = eng::GameObject::Create(layout->name, parent);
  auto* refs = root->AddComponent<StageReferences>();
  refs->theme = layout->theme;
  refs->altRotation = layout->altRotation;
  refs->layout = layout;

  eng::GameObject* geometry = Child("Geometry", root->transform(), eng::Vec3(0));
  PieceMeshes().NextGeneration();
  for (const StagePiece& p : layout->pieces) BuildPiece(p, geometry->transform());
  eng::GameObject* zones = Child("KillZones", root->transform(), eng::Vec3(0));
  for (const StageKillZone& z : layout->killZones) BuildKillZoneOf(z, zones->transform());
  eng::GameObject* spawns = Child("SpawnPoints", root->transform(), eng::Vec3(0));
  refs->spawnPoints = Points(layout->spawnPoints, "SpawnPoint", spawns->transform());
  eng::GameObject* pus = Child("PowerUpSpawnPoints", root->transform(), eng::Vec3(0));
  refs->puSpawnPoints = Points(layout->puSpawnPoints, "PowerUpSpawnPoint", pus->transform());
  if (layout->tutorial) BuildTutorialExtras(*layout->tutorial, root);

  eng::GameObject* hazards = Child("Hazards", root->transform(), eng::Vec3(0));
  for (const eng::ContentValue& h : layout->hazards) BuildHazard(h.String("type"), h, hazards->transform());

  auto* surface = root->AddComponent<eng::NavMeshSurface>();
  surface->layerMask = (1u << kStageFloorLayer) | (1u << kStagePropLayer);
  surface->settings.agentRadius = 0.4f;
  surface->settings.agentMaxClimb = 0.45f;
  // Tops of barns, crates and shelves, and islands, are walkable but out of reach: no bot may spawn or wander
  // there (a character knocked up there still stands on the mesh and may move).
  surface->settings.markDetached = true;
  refs->navMeshSurface = surface;
  return root;
}
