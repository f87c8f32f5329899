/*
 * Reports the window's state to stderr in two ways: status texts as their signal fires, and table
 * sizes, pool and pinned row by polling every 200 ms. A change that is undone between two polls
 * therefore leaves no line. The last reported values live in shared pointers held by the timer's
 * callback, and the timer belongs to the window.
 */
#include "end_to_end_trace.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QTimer>

#include "token_monitor.h"
#include "views/new_token_table.h"
#include "views/ranking_table.h"

namespace monitor {

namespace {

void trace(const QElapsedTimer& clock, const QString& line)
{
    std::fprintf(stderr, "trace %lld %s\n", static_cast<long long>(clock.elapsed()),
        line.toUtf8().constData());
    std::fflush(stderr);
}

// Which tokens the pool holds, in one line: their count and a digest of the
// sorted addresses, so a test can compare the pool with what was sent.
QString pool_addresses_line(const TokenStore& store)
{
    std::vector<std::string> addresses;
    addresses.reserve(store.all_tokens_pool().size());
    for (const auto& entry : store.all_tokens_pool())
        addresses.push_back(entry.first);
    // Sorting makes the digest depend on the set of addresses alone, not on the pool's iteration
    // order.
    std::sort(addresses.begin(), addresses.end());
    QCryptographicHash digest(QCryptographicHash::Sha1);
    for (const std::string& address : addresses) {
        digest.addData(QByteArrayView(address.data(), qsizetype(address.size())));
        // The newline keeps boundaries in the digest: "ab", "c" and "a", "bc" would otherwise hash
        // the same.
        digest.addData(QByteArrayView("\n", 1));
    }
    return QStringLiteral("addresses %1 %2")
        .arg(addresses.size())
        .arg(QString::fromLatin1(digest.result().toHex()));
}

// The pinned row as the ranking shows it, name and symbol, once per pin.
void trace_pinned_row(
    const QElapsedTimer& clock, TokenMonitor& window, const CompactRecord*& last_pinned)
{
    const CompactRecord* pinned = window.store().search_result_token().get();
    const RankingTable& table = *window.right_table();
    // Pins are told apart by record pointer, so a new record object for the same token is traced
    // again, while unpinning and repinning the same object is not.
    if (pinned == last_pinned || !pinned || table.rowCount() == 0)
        return;
    const QTableWidgetItem* name = table.item(0, RankingTable::COLUMN_NAME);
    const QTableWidgetItem* symbol = table.item(0, RankingTable::COLUMN_SYMBOL);
    if (!name || !symbol)
        return;
    // Remembered only once both cells exist; until then each poll tries again.
    last_pinned = pinned;
    trace(clock, QStringLiteral("pinned ") + name->text() + QLatin1Char('|') + symbol->text());
}

}  // namespace

void trace_for_end_to_end_test(TokenMonitor& window, bool pool_addresses)
{
    // Shared because the callbacks go on using the clock after this function returns.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(&window, &TokenMonitor::status_text_changed, &window,
        [clock](const QString& text) { trace(*clock, QStringLiteral("status ") + text); });

    auto* poll = new QTimer(&window);
    auto last = std::make_shared<QString>();
    auto last_pool_size = std::make_shared<std::size_t>(0);
    auto last_pinned = std::make_shared<const CompactRecord*>(nullptr);
    QObject::connect(poll, &QTimer::timeout, &window,
        [clock, last, last_pool_size, last_pinned, pool_addresses, &window] {
            const QString tables = QStringLiteral("tables %1 %2 pool %3")
                                       .arg(window.left_table()->rowCount())
                                       .arg(window.right_table()->rowCount())
                                       .arg(window.store().all_tokens_pool().size());
            // `last` starts empty, so the first poll always prints, even "tables 0 0 pool 0".
            if (tables != *last) {
                *last = tables;
                trace(*clock, tables);
            }
            const std::size_t pool_size = window.store().all_tokens_pool().size();
            // Only the size is compared: one address swapped for another between polls gives no
            // new digest, and neither does a pool that starts empty.
            if (pool_addresses && pool_size != *last_pool_size) {
                *last_pool_size = pool_size;
                trace(*clock, pool_addresses_line(window.store()));
            }
            trace_pinned_row(*clock, window, *last_pinned);
        });
    poll->start(200);
}

}  // namespace monitor
