#pragma once
/// The built game program, run by the tests that play it as a separate process.
#include <string>

inline const std::string kProgram = std::string(PLUMBO_BINARY_DIR) + "/plumbo";
