#pragma once

class QWidget;

namespace monitor {

// Esc and Ctrl+W close `window` (a tool window: the board, a detail window,
// a list), as its close button does.
void add_close_keys(QWidget& window);

}  // namespace monitor
