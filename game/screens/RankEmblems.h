#pragma once
/// The rank emblems, drawn in code from each rank's authored emblem (an outline shape with a rim, a soft gloss
/// and up to three marks), so the ten ranks read apart at a glance.
#include <memory>

#include "engine/render/Texture.h"
#include "game/core/Rank.h"

namespace RankEmblems {

/// Side of an emblem picture in pixels.
inline constexpr int kSize = 160;

/// The emblem picture of `emblem` (square, transparent around the shape).
std::shared_ptr<eng::Texture> Paint(const RankEmblem& emblem, int size = kSize);
/// Gives every rank of `ranks` without a picture its painted emblem.
void Dress(PlayerRanks& ranks);

}  // namespace RankEmblems
