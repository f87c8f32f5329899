#pragma once

#include <optional>
#include <utility>

#include <QString>

#include "tokens/token_values.h"

namespace monitor {

// The message of the first value that a table refresh could not read, or
// nothing. A bad value blanks its own cell only; the window reports the
// message once per tick so a single odd record never freezes the tables.
using CellReadError = std::optional<QString>;

// Keeps the first error of a refresh; later ones are dropped.
inline void note_cell_error(CellReadError& first_error, const QString& message)
{
    if (!first_error)
        first_error = message;
}

// Runs `read`; a ConversionError becomes the first error of the refresh and
// an empty result, so the caller leaves the cell blank or treats the value as
// absent. Any other exception passes through.
template <typename Read>
auto read_cell_value(CellReadError& first_error, Read&& read)
    -> std::optional<decltype(std::forward<Read>(read)())>
{
    try {
        return std::forward<Read>(read)();
    } catch (const ConversionError& error) {
        note_cell_error(first_error, QString::fromUtf8(error.what()));
        return std::nullopt;
    }
}

}  // namespace monitor
