#pragma once
/// The engine's demo scene (no game rules): a lit floating platform in fog, wobbling sausage characters with
/// eyes and mouths, a world sprite and label, particles, a podium seen through a render texture, and an
/// interface layer. Used for screenshots and as a visual check of the renderer.
namespace eng {
class Engine;
}

namespace showcase {

/// Builds the scene into the engine's active scene; installs the render and interface systems when missing.
void BuildShowcaseScene(eng::Engine& engine);

}  // namespace showcase
