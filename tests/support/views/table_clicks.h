#pragma once

#include <QTableWidget>
#include <QTest>

namespace monitor::test {

// Clicks a table cell the way the user does: on the viewport, at the centre
// of the cell's rectangle.
inline void click_cell(QTableWidget& table, int row, int column)
{
    const QRect rect = table.visualRect(table.model()->index(row, column));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

// Clicks the viewport just below the last row, in the given column.
inline void click_below_last_row(QTableWidget& table, int column)
{
    const int last = table.rowCount() - 1;
    const int x = table.columnViewportPosition(column) + table.columnWidth(column) / 2;
    const int y = last < 0 ? 5 : table.rowViewportPosition(last) + table.rowHeight(last) + 5;
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
}

}  // namespace monitor::test
