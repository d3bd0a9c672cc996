#pragma once
/// The platform's command-line flags (CLI11), shared by the program and its tests.
#include <CLI/CLI.hpp>
#include <functional>

#include "engine/platform/AppBackend.h"

namespace eng {

/// Adds --headless, --seed, --data-dir, --frames, --content, --window, --fullscreen, --screenshot, --at
/// and --quiet to `cli`, writing into `opts` when parsed.
void AddAppFlags(CLI::App& cli, AppOptions& opts);

/// Registers more flags (the game's) to add to every command line built after this call.
void RegisterFlags(std::function<void(CLI::App&)> adder);
/// Adds every registered flag set to `cli`.
void AddRegisteredFlags(CLI::App& cli);

}  // namespace eng
