/*
 * Lays the active children out afresh each frame, so children added, removed or switched off need
 * no notice to the row.
 */
#include "game/screens/UiRow.h"

#include <algorithm>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

void UiRow::LateUpdate() { Arrange(); }

void UiRow::Arrange() {
  std::vector<eng::RectTransform*> cells;
  for (eng::Transform* child : transform()->children())
    if (child->gameObject()->activeSelf())
      if (auto* rt = child->gameObject()->GetComponent<eng::RectTransform>()) cells.push_back(rt);
  if (cells.empty()) return;
  const float n = static_cast<float>(cells.size());
  float cell = cellWidth;
  const float natural = n * cellWidth + (n - 1) * spacing;
  // Fifteen cells would need 772 units, so each shrinks to (640 - 112) / 15 = 35.2. The floor of 8
  // keeps cells visible and the size positive, even if the row then exceeds maxWidth.
  if (natural > maxWidth) cell = std::max(8.0f, (maxWidth - (n - 1) * spacing) / n);
  const float total = n * cell + (n - 1) * spacing;
  float x = -total * 0.5f + cell * 0.5f;
  for (eng::RectTransform* rt : cells) {
    rt->anchorMin = rt->anchorMax = eng::Vec2(0.5f);
    rt->anchoredPosition = eng::Vec2(x, 0);
    rt->sizeDelta = eng::Vec2(cell, cell);
    x += cell + spacing;
  }
}
