#pragma once
/// Object tags that more than one layer reads.

/// Tag of a collider that must never set a trap off (a character's reach area).
inline constexpr const char* kTrapCheckTag = "TrapCheck";
