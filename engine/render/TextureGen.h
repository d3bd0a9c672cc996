#pragma once
/// Textures drawn in code: soft discs (shadows, particles), crisp discs (eyes, joystick), rounded rectangles
/// (buttons, bars), each cached by its parameters.
#include <memory>

#include "engine/render/Texture.h"

namespace eng::textures {

/// White disc whose alpha falls off smoothly from `hardness` (0..1) of the radius to the edge.
std::shared_ptr<Texture> SoftDisc(int size = 64, float hardness = 0.0f);
/// White antialiased disc, optionally a ring `ringWidth` pixels wide (0: filled).
std::shared_ptr<Texture> Disc(int size = 128, float ringWidth = 0);
/// White antialiased rounded rectangle with radius `radius` pixels (for nine-slicing, size 2·radius+2).
std::shared_ptr<Texture> RoundedRect(int width, int height, int radius);

}  // namespace eng::textures
