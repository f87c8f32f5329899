#pragma once

#include <QPalette>

namespace monitor {

// The one dark palette of 深色主题: light text on dark grey, a blue selection.
QPalette dark_palette();

// Gives the whole application the dark palette, or back the palette it had
// before the first switch to dark.
void set_dark_theme(bool on);

}  // namespace monitor
