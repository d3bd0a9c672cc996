#pragma once
/// Lays its children out in one centred horizontal row (used for the player icons, whose count is known only
/// when the match starts).
#include "engine/core/Component.h"

class UiRow : public eng::Component {
 public:
  /// Width of one cell and the gap between cells, canvas units.
  float cellWidth = 44.0f;
  float spacing = 8.0f;
  /// Cells shrink so the row fits this width.
  float maxWidth = 640.0f;

  void LateUpdate() override;
  /// Places the active children now.
  void Arrange();
};
