#include "views/token_row_menu.h"

#include <QMenu>

#include "tokens/token_keys.h"
#include "views/table_cells.h"
#include "views/token_links.h"
#include "views/token_row_action.h"

namespace monitor {

QMenu* make_token_row_menu(const TokenRecord& token, const StatusRequest& status,
    std::function<void()> show_detail, QWidget* parent, const QList<QAction*>& more)
{
    auto* menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QString address = token ? whole_field_text(*token, CONTRACT_ADDRESS_KEY) : QString();
    const bool has_address = !address.isEmpty();

    menu->addAction(QStringLiteral("查看详情"), menu, std::move(show_detail));
    QAction* copy = menu->addAction(QStringLiteral("复制合约地址"), menu,
        [address, status] { copy_to_clipboard(address, status); });
    QAction* page = menu->addAction(QStringLiteral("打开代币页面"), menu,
        [token, status] { open_binance_link(token, status); });
    QAction* scan = menu->addAction(QStringLiteral("在 BscScan 查看"), menu,
        [address, status] { open_bscscan_link(address, status); });
    for (QAction* action : { copy, page, scan })
        action->setEnabled(has_address);
    if (!more.isEmpty()) {
        for (QAction* action : more) {
            if (auto* for_token = qobject_cast<TokenRowAction*>(action))
                for_token->prepare(has_address ? address : QString());
        }
        menu->addSeparator();
        menu->addActions(more);
    }
    return menu;
}

}  // namespace monitor
