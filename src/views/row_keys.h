#pragma once

#include <functional>

#include <QObject>

#include "tokens/token_record.h"
#include "views/status_request.h"

class QAbstractItemView;

namespace monitor {

// The keys a trader presses on a table's selected row: Ctrl+C copies the
// row's full contract address as its 复制 does (not the cell's text, Qt's own
// copy), Enter asks for its detail window. A row without a token does nothing.
class RowKeys final : public QObject {
    Q_OBJECT
public:
    // The token a row of the view shows (the view's own row numbers), or none.
    using TokenAt = std::function<TokenRecord(int row)>;

    // Watches `view`'s keys for as long as it lives.
    RowKeys(QAbstractItemView& view, TokenAt token_at, StatusRequest status);

Q_SIGNALS:
    void open_requested(const monitor::TokenRecord& token);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TokenRecord current_token() const;

    QAbstractItemView& view_;
    TokenAt token_at_;
    StatusRequest status_;
};

}  // namespace monitor
