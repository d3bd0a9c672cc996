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
/// Grey, opaque, repeating tiles (`tilesAcross` each way): each tile a slightly different tone with a lit
/// bevel on its top-left and a shaded one on its bottom-right, set in darker grout. `strength` (0..1) scales
/// every contrast; a tint multiplies it.
std::shared_ptr<Texture> BevelTiles(int size, int tilesAcross, float strength);
/// A stove burner seen from above (opaque, greyscale, for the disc of a cylinder's cap): a hot white centre,
/// glowing coil rings with dark grooves between them, and a dark rim.
std::shared_ptr<Texture> BurnerRings(int size, int rings);

}  // namespace eng::textures
