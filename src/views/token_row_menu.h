#pragma once

#include <functional>

#include "tokens/token_record.h"
#include "views/status_sink.h"

class QMenu;
class QWidget;

namespace monitor {

// The context menu of a token's row in either table: "查看详情" (through
// `show_detail`), "复制合约地址", "打开代币页面" and "在 BscScan 查看". The
// menu deletes itself once closed. Without an address only the detail is
// offered.
QMenu* make_token_row_menu(const TokenRecord& token, StatusSink& status,
    std::function<void()> show_detail, QWidget* parent);

}  // namespace monitor
