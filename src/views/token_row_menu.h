#pragma once

#include <functional>

#include "tokens/token_record.h"
#include "views/status_request.h"

#include <QList>

class QAction;
class QMenu;
class QWidget;

namespace monitor {

// The context menu of a token's row in either table: "查看详情" (through
// `show_detail`), "复制合约地址", "打开代币页面" and "在 BscScan 查看", then
// the window's own entries in `more` (the board, 加入自选) after a
// separator; each TokenRowAction among them is prepared for the row. The
// menu deletes itself once closed. Without an address only the detail and
// `more` are offered.
QMenu* make_token_row_menu(const TokenRecord& token, const StatusRequest& status,
    std::function<void()> show_detail, QWidget* parent, const QList<QAction*>& more = {});

}  // namespace monitor
