#pragma once

// The risk marks as a cell shows them: the first few, riskiest first, and a
// tool tip listing them all. For every table that has a 标记 column.

#include <cstddef>
#include <string>

#include <QString>

#include "record/field_value.h"
#include "tokens/token_marks.h"

namespace monitor {

class TokenStore;

// Marks a cell shows at most; the tool tip lists the rest.
inline constexpr std::size_t MARKS_IN_CELL = 3;

struct MarksText {
    QString short_text;  // the first `most` marks, space between them
    QString tool_tip;  // every mark, one a line, shown as plain text
};

// The marks of the token at `address`: from the pool's record and counts
// while it is pooled, else from `record` alone (no counts). Empty texts for
// a token without marks.
MarksText token_marks_text(const TokenStore& store, const std::string& address,
    const FieldValue& record, std::size_t most = MARKS_IN_CELL);
// The same for marks worked out before (at an alert).
MarksText marks_text(const std::vector<TokenMark>& marks, std::size_t most = MARKS_IN_CELL);

}  // namespace monitor
