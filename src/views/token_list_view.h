#pragma once

class QTableView;

namespace monitor {

// The look shared by the token lists of their own windows (提醒记录, 自选):
// whole rows selected, nothing edited, no row numbers, sorted by a click on
// a header (none at first), one line a row, the rows' menu asked for.
void set_up_token_list_view(QTableView& view);

}  // namespace monitor
