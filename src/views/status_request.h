#pragma once

#include <functional>

#include <QString>

namespace monitor {

// How long a temporary status text shows unless its sender says otherwise.
inline constexpr int TEMP_STATUS_MS = 2000;

// How a view's helper asks for a temporary status text (a copy's
// confirmation, say). The parts themselves emit `status_text_requested`,
// which the window's wiring connects to its status line; none holds the window.
using StatusRequest = std::function<void(const QString& text, int duration_ms)>;

}  // namespace monitor
