#pragma once

#include <QColor>

namespace monitor {

// Highlight colours shared by both tables.
inline const QColor COLOR_GREEN { 0x1D, 0xB9, 0x54 };  // "#1DB954": price rise, new buys
inline const QColor COLOR_RED { 0xF4, 0x43, 0x36 };  // "#F44336": price fall
inline const QColor COLOR_WHITE { Qt::white };  // text on the two backgrounds above
inline const QColor COLOR_BLUE_LINK { 0x00, 0x7B, 0xFF };  // "#007BFF": token names
// Translucent in the items; the address cell takes name(), which drops the alpha.
inline const QColor COLOR_FLASH_GREEN { 22, 199, 100, 80 };
inline const QColor COLOR_SEARCH_HIGHLIGHT { 255, 255, 224 };  // the pinned row

}  // namespace monitor
