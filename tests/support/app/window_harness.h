#pragma once

#include <functional>
#include <memory>
#include <utility>

#include <QString>
#include <QStringList>

#include "rule_alerts.h"
#include "token_monitor.h"
#include "tokens/clock.h"
#include "unreachable_stream.h"
#include "views/ranking_table.h"

namespace monitor::test {

inline constexpr double WINDOW_START_TIME = 1'700'000'000.0;

// The monitor's window as the tests open it: a clock that moves only when
// told, a stream nobody serves and every diagnostic line kept in `printed`.
// `adjust` changes the options first (a server's address, a pool bound, a
// settings file).
struct WindowHarness {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(WINDOW_START_TIME);
    QStringList printed;
    std::unique_ptr<TokenMonitor> window;

    void open(const std::function<void(MonitorOptions&)>& adjust = {})
    {
        MonitorOptions options;
        options.clock = clock;
        options.stream = unreachable_stream();
        options.print = [this](const QString& line) { printed.append(line); };
        if (adjust)
            adjust(options);
        window = std::make_unique<TokenMonitor>(std::move(options));
    }

    RuleAlerts& rules() const { return window->rule_alerts(); }

    // The ranking's names, top row first.
    QStringList ranking_names() const
    {
        QStringList names;
        const RankingTable& table = *window->right_table();
        for (int row = 0; row < table.rowCount(); ++row)
            names << table.item(row, RankingTable::COLUMN_NAME)->text();
        return names;
    }
};

// A window opened as WindowHarness opens it, with a clock of its own and
// its diagnostic lines dropped. A window taken out of its harness must not
// print into it: `adjust` then sets a printer of its own.
inline std::unique_ptr<TokenMonitor> open_test_window()
{
    WindowHarness harness;
    harness.open([](MonitorOptions& options) { options.print = [](const QString&) {}; });
    return std::move(harness.window);
}

}  // namespace monitor::test
