#include "token_list_view.h"

#include <QHeaderView>
#include <QTableView>

namespace monitor {

void set_up_token_list_view(QTableView& view)
{
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.verticalHeader()->hide();
    view.horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    view.setSortingEnabled(true);
    view.setWordWrap(false);
    view.setContextMenuPolicy(Qt::CustomContextMenu);
}

}  // namespace monitor
