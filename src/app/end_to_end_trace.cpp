#include "end_to_end_trace.h"

#include <cstdio>
#include <memory>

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

// The pinned row as the ranking shows it, name and symbol, once per pin.
void trace_pinned_row(
    const QElapsedTimer& clock, TokenMonitor& window, const CompactRecord*& last_pinned)
{
    const CompactRecord* pinned = window.store().search_result_token().get();
    const RankingTable& table = *window.right_table();
    if (pinned == last_pinned || !pinned || table.rowCount() == 0)
        return;
    const QTableWidgetItem* name = table.item(0, RankingTable::COLUMN_NAME);
    const QTableWidgetItem* symbol = table.item(0, RankingTable::COLUMN_SYMBOL);
    if (!name || !symbol)
        return;
    last_pinned = pinned;
    trace(clock, QStringLiteral("pinned ") + name->text() + QLatin1Char('|') + symbol->text());
}

}  // namespace

void trace_for_end_to_end_test(TokenMonitor& window)
{
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(&window, &TokenMonitor::status_text_changed, &window,
        [clock](const QString& text) { trace(*clock, QStringLiteral("status ") + text); });

    auto* poll = new QTimer(&window);
    auto last = std::make_shared<QString>();
    auto last_pinned = std::make_shared<const CompactRecord*>(nullptr);
    QObject::connect(poll, &QTimer::timeout, &window, [clock, last, last_pinned, &window] {
        const QString tables = QStringLiteral("tables %1 %2 pool %3")
                                   .arg(window.left_table()->rowCount())
                                   .arg(window.right_table()->rowCount())
                                   .arg(window.store().all_tokens_pool().size());
        if (tables != *last) {
            *last = tables;
            trace(*clock, tables);
        }
        trace_pinned_row(*clock, window, *last_pinned);
    });
    poll->start(200);
}

}  // namespace monitor
