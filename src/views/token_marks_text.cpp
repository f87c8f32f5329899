#include "views/token_marks_text.h"

#include "tokens/token_store.h"
#include "views/plain_tool_tip.h"
#include "views/single_line_text.h"

namespace monitor {

namespace {

// A platform code is the stream's text: one line, cut, like a name.
constexpr qsizetype MARKS_MAX_CHARS = 160;

}  // namespace

MarksText token_marks_text(
    const TokenStore& store, const std::string& address, const FieldValue& record, std::size_t most)
{
    return marks_text(store.marks_of(address, record), most);
}

MarksText marks_text(const std::vector<TokenMark>& marks, std::size_t most)
{
    if (marks.empty())
        return {};
    return { single_line_text(
                 QString::fromStdString(marks_short_text(marks, most)), MARKS_MAX_CHARS),
        plain_tool_tip(QString::fromStdString(marks_tool_tip(marks))) };
}

}  // namespace monitor
