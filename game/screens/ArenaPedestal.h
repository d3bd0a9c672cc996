#pragma once
/// The arena podium: three spots where figures of the three most grown characters appear (on layer 22, seen by
/// the podium camera), and the camera component that renders them into a texture for the arena panel.
#include <functional>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"

class PlayerState;

class ArenaPedestal : public eng::Component {
 public:
  /// Layer of the podium figures, rendered by the podium camera only.
  static constexpr int kPodiumLayer = 22;
  /// Largest scale a podium figure grows to.
  static constexpr float kMaxFigureScale = 1.4f;

  eng::Ref<eng::Transform> firstPlace;
  eng::Ref<eng::Transform> secondPlace;
  eng::Ref<eng::Transform> thirdPlace;
  /// Template of a podium figure.
  eng::Prefab playerTemplate;
  eng::Ref<eng::GameObject> firstPlacePlayer;
  eng::Ref<eng::GameObject> secondPlacePlayer;
  eng::Ref<eng::GameObject> thirdPlacePlayer;

  /// Makes a copy of the skin a character wears, or nullptr; set by the scene assembly (the characters' rig
  /// owner knows how to copy it). Without it the figures stay plain.
  static inline std::function<eng::GameObject*(PlayerState& who, eng::Transform* parent)> copySkin;

  /// Activates the podium and places a figure for each character (any may be null: that spot stays empty).
  void SetPedestal(PlayerState* first, PlayerState* second, PlayerState* third);

  /// The figure scale for a number of times grown and a starting scale.
  static float FigureScale(int timesGrown, float localScaleX);

 private:
  eng::GameObject* PlaceFigure(PlayerState* who, eng::Transform* spot);
  eng::Routine ScaleFigure(eng::Ref<eng::GameObject> figure, float target);
};

class ArenaPedestalCamera : public eng::Component {
 public:
  /// The material that shows the podium picture.
  std::shared_ptr<eng::Material> rt;
  /// The texture made at start-up.
  std::shared_ptr<eng::RenderTexture> texture;

  /// Makes a screen-sized render texture (once) and sets it as "_MainTex" of `rt` (and the camera's target).
  void Awake() override;
};
