#pragma once

#include <QString>

#include <chrono>

namespace monitor {

// 5000 ms reads "5"; a time that is not whole seconds keeps its fraction.
inline QString seconds_text(std::chrono::milliseconds duration)
{
    return QString::number(double(duration.count()) / 1000.0);
}

}  // namespace monitor
