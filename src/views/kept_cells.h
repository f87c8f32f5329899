#pragma once

#include <optional>
#include <vector>

#include <QColor>
#include <QString>
#include <Qt>

class QTableWidget;
class QTableWidgetItem;

namespace monitor {

// Everything an item of either table can show. An empty colour or alignment
// means the item's default: no brush, the view's alignment.
struct CellLook {
    QString text;
    std::optional<Qt::Alignment> alignment;
    std::optional<QColor> background;
    std::optional<QColor> foreground;
    bool underline = false;
    QString tool_tip;

    bool operator==(const CellLook&) const = default;
};

// Keeps one item per cell of a table across refreshes and changes only what
// differs from what the cell shows, so Qt repaints just the changed cells and
// a quiet market costs almost nothing to draw.
class KeptCells {
public:
    explicit KeptCells(QTableWidget& table);

    // Sets the table's row count; rows past it go with their items.
    void set_row_count(int rows);

    // Makes cell (row, column) show `look`. The first look of a cell makes
    // its item; later ones touch only the properties that changed.
    void show(int row, int column, const CellLook& look);

    // Whether show(row, column, look) would change what the cell shows.
    bool would_change(int row, int column, const CellLook& look) const;

private:
    QTableWidget& table_;
    // What each cell shows, [row][column]; empty until its first look.
    std::vector<std::vector<std::optional<CellLook>>> drawn_;
};

}  // namespace monitor
