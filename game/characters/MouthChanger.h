#pragma once
/// A rig's mouth: its expression is one cell of a vertical texture strip, picked by the texture offset.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "game/core/Enums.h"

namespace eng {
class Renderer;
}

class MouthChanger : public eng::Component {
 public:
  MouthChanger();
  /// The offset applied last.
  float currentOffset = 0.0f;
  /// The expression; set to Open when a knockback starts and Closed when it ends.
  eng::Observable<MouthState> state{MouthState::Closed};
  /// Renderer of the mouth.
  eng::Ref<eng::Renderer> render;

  /// The texture offset of an expression: 0 Closed, 0.5 Open, 0.25 Wide.
  static float OffsetOf(MouthState s);

 private:
  void Apply(MouthState s);
  eng::Subscription sub_;
};
