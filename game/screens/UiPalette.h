#pragma once
/// The interface colours every screen shares: the ink of texts and outlines, the accent pink, the highlight
/// yellow and the cream of cards. Screens keep their own shades beside these where they differ on purpose.
#include "engine/core/Math.h"

namespace ui_palette {

inline const eng::Color kInk = eng::Color::FromHex(0x2b1d5c);
inline const eng::Color kPink = eng::Color::FromHex(0xff5fa2);
inline const eng::Color kYellow = eng::Color::FromHex(0xffd23f);
inline const eng::Color kCard = eng::Color::FromHex(0xfff6e9);

}  // namespace ui_palette
