#pragma once
/// The persisted tutorial progress: whether the first-launch tutorial has been cleared ("PlayedOB").

namespace TutorialProgress {

/// The preference key of the tutorial progress ("True" or "False").
inline constexpr const char* kPlayedKey = "PlayedOB";

/// True when "PlayedOB" holds "True" (any case); anything else but "False" is read as not cleared, and said once.
bool Cleared();

}  // namespace TutorialProgress
