#pragma once

// Texts of the detail window that come from the stream or from time.

#include <cstdint>

#include <QString>

namespace monitor {

inline constexpr qsizetype DETAIL_NAME_LIMIT = 64;

// A stream text for a one-line place (a window title, a header): control,
// format (bidirectional overrides among them) and line-separator characters
// dropped, cut to `limit` code points with "…".
QString one_line_name(const QString& text, qsizetype limit = DETAIL_NAME_LIMIT);

// "{name} ({symbol}) · 代币详情", both cleaned for one line.
QString detail_window_title(const QString& name, const QString& symbol);

// How long ago a token was created, in the detail window's long form (the
// tables and alerts use token_age_text's short one): "12 秒", "3 分 12 秒", "2 时 3 分 12 秒",
// "4 天 2 时 3 分"; a creation time ahead of the clock reads "0 秒".
QString detail_age_text(std::int64_t created_ms, double now_seconds);

}  // namespace monitor
