#include "views/row_keys.h"

#include <QAbstractItemView>
#include <QKeyEvent>

#include "tokens/token_keys.h"
#include "views/table_cells.h"
#include "views/token_links.h"

namespace monitor {

namespace {

enum class RowKey { none, copy, open };

RowKey row_key(const QKeyEvent& key)
{
    if (key.matches(QKeySequence::Copy))
        return RowKey::copy;
    const bool plain = (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter))
        return RowKey::open;
    return RowKey::none;
}

}  // namespace

RowKeys::RowKeys(QAbstractItemView& view, TokenAt token_at, StatusRequest status)
    : QObject(&view)
    , view_(view)
    , token_at_(std::move(token_at))
    , status_(std::move(status))
{
    view_.installEventFilter(this);
}

TokenRecord RowKeys::current_token() const
{
    const QModelIndex current = view_.currentIndex();
    if (!current.isValid())
        return nullptr;
    return token_at_(current.row());
}

// The override is taken too, so that no window shortcut on the same keys
// steals them from a focused table.
bool RowKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const RowKey wanted = row_key(*key);
    if (wanted == RowKey::none)
        return false;
    const TokenRecord token = current_token();
    if (!token)
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (wanted == RowKey::copy) {
        const QString address = field_text(*token, CONTRACT_ADDRESS_KEY);
        if (!address.isEmpty())
            copy_to_clipboard(address, status_);
    } else {
        Q_EMIT open_requested(token);
    }
    return true;
}

}  // namespace monitor
