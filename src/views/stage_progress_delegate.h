#pragma once

#include <QStyledItemDelegate>

namespace monitor {

// Draws a progress cell (a fraction, Qt::UserRole) as a bar with its
// percentage text.
class StageProgressDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
};

}  // namespace monitor
