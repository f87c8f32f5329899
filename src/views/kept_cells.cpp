#include "views/kept_cells.h"

#include <QBrush>
#include <QFont>
#include <QTableWidget>

#include "views/plain_tool_tip.h"

namespace monitor {

namespace {

QBrush brush_of(const std::optional<QColor>& color)
{
    return color ? QBrush(*color) : QBrush();
}

// The item's own font, underlined or not.
void set_underline(QTableWidgetItem& item, bool underline)
{
    QFont font = item.font();
    font.setUnderline(underline);
    item.setFont(font);
}

void apply(QTableWidgetItem& item, const CellLook& look, const CellLook* drawn)
{
    if (!drawn || drawn->text != look.text)
        item.setText(look.text);
    if ((!drawn || drawn->alignment != look.alignment) && look.alignment)
        item.setTextAlignment(*look.alignment);
    if (drawn ? drawn->background != look.background : look.background.has_value())
        item.setBackground(brush_of(look.background));
    if (drawn ? drawn->foreground != look.foreground : look.foreground.has_value())
        item.setForeground(brush_of(look.foreground));
    if (drawn ? drawn->underline != look.underline : look.underline)
        set_underline(item, look.underline);
    if (drawn ? drawn->tool_tip != look.tool_tip : !look.tool_tip.isEmpty())
        item.setToolTip(plain_tool_tip(look.tool_tip));
}

}  // namespace

KeptCells::KeptCells(QTableWidget& table)
    : table_(table)
{
}

void KeptCells::set_row_count(int rows)
{
    if (table_.rowCount() != rows)
        table_.setRowCount(rows);
    // Looks of removed rows must go too; rows added later then start empty and get new items from
    // show.
    drawn_.resize(static_cast<std::size_t>(rows));
}

void KeptCells::show(int row, int column, const CellLook& look)
{
    auto& cells = drawn_.at(static_cast<std::size_t>(row));
    if (cells.size() <= static_cast<std::size_t>(column))
        cells.resize(static_cast<std::size_t>(table_.columnCount()));
    std::optional<CellLook>& drawn = cells[static_cast<std::size_t>(column)];
    QTableWidgetItem* item = table_.item(row, column);
    if (item && drawn) {
        if (*drawn != look)
            apply(*item, look, &*drawn);
    } else {
        // Filled before setItem, while it belongs to no table, so the setters cause no change
        // signals. The table then owns it.
        item = new QTableWidgetItem;
        apply(*item, look, nullptr);
        table_.setItem(row, column, item);
    }
    drawn = look;
}

bool KeptCells::would_change(int row, int column, const CellLook& look) const
{
    const auto& cells = drawn_.at(static_cast<std::size_t>(row));
    const auto at = static_cast<std::size_t>(column);
    if (at >= cells.size() || !cells[at] || !table_.item(row, column))
        return true;
    return *cells[at] != look;
}

}  // namespace monitor
