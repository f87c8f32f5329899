#pragma once

#include <optional>

#include <QColor>
#include <QStyledItemDelegate>

namespace monitor {

// A text colour that reads on `background` where `text` would not (their
// contrast under 3 to 1, as the desktop's own text on a pinned row's light
// yellow under the dark palette): black or white, whichever contrasts more.
// Nothing where `text` already reads, so the light palette keeps its looks.
// A translucent background is judged over `under`.
std::optional<QColor> readable_text_on(
    const QColor& background, const QColor& text, const QColor& under);

// The contrast of two opaque colours as for web text: 1 to 21.
double contrast_ratio(const QColor& one, const QColor& other);

// `text` where it keeps a contrast of at least 4.5 to 1 on `background`
// (small text on a bar), else black or white, whichever contrasts more.
QColor legible_text_on(const QColor& background, const QColor& text);

// Cells with a background of their own and no text colour get one that
// reads on it (see readable_text_on); every other cell is drawn as Qt does.
class ReadableTextDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

}  // namespace monitor
