#pragma once
/// The desktop platform backend: an SDL2 window with an OpenGL 3.3 core context (or an offscreen EGL surface
/// when there is no display), event pumping into Input, frame pacing, and PNG screenshots.
#include <memory>

#include "engine/platform/AppBackend.h"

namespace eng {

/// A window backend; Init() fails with a logged reason when no GL context can be made.
std::unique_ptr<AppBackend> CreateSdlWindowBackend();

}  // namespace eng
