// One recording, two paths: the fixture recording fed to the real window
// (the stream's router, the store, the refresh tick once a second of the
// recording's clock, the alerts with their merge window) and to the
// backtest. Both must tell the same tokens at the same times.

#include <memory>
#include <set>
#include <utility>

#include <QAction>
#include <QtTest>

#include "app/window_harness.h"
#include "backtest/backtest_engine.h"
#include "backtest_fixture.h"
#include "recording/recording_reader.h"
#include "rule_alerts.h"
#include "stream/stream_message_router.h"
#include "token_monitor.h"

using namespace monitor;
using namespace monitor::test;

namespace {

using Delivery = std::pair<double, std::string>;  // seconds into the recording, address

struct RecordedAlerts final : AlertChannel {
    const ManualClock& clock;
    std::set<Delivery>& deliveries;
    RecordedAlerts(const ManualClock& clock, std::set<Delivery>& deliveries)
        : clock(clock)
        , deliveries(deliveries)
    {
    }
    void deliver(const AlertMessage& message) override
    {
        QCOMPARE(message.line_addresses.size(), message.token_count);
        for (const std::string& address : message.line_addresses)
            deliveries.insert({ clock.now() - BACKTEST_FIXTURE_START, address });
    }
};

std::set<Delivery> live_deliveries()
{
    WindowHarness harness;
    harness.clock->set(BACKTEST_FIXTURE_START);
    harness.open();
    ManualClock* clock = harness.clock.get();
    TokenMonitor& window = *harness.window;
    std::set<Delivery> deliveries;
    window.rule_alerts().set_channel(std::make_unique<RecordedAlerts>(*clock, deliveries));
    window.rule_alerts().set_rule(liquid_rule().rule);

    // The window's timer: a refresh each second from the first message on.
    double next_tick = BACKTEST_FIXTURE_START + 1.0;
    bool alerts_on = false;
    const auto tick_until = [&](double until) {
        for (; next_tick <= until; next_tick += 1.0) {
            clock->set(next_tick);
            if (!alerts_on) {
                // Switched on at the first tick: what passes then is known.
                window.rule_alerts().actions().alerts->setChecked(true);
                alerts_on = true;
            }
            window.update_display();
        }
    };
    recording::RecordingReader reader(backtest_fixture_path());
    double last = BACKTEST_FIXTURE_START;
    while (const std::optional<recording::RecordingEntry> entry = reader.next()) {
        if (!entry->text)
            continue;
        last = BACKTEST_FIXTURE_START + double(entry->at_ms) / 1000.0;
        tick_until(last);
        clock->set(last);
        dispatch_stream_message(QByteArray::fromStdString(*entry->text), window);
    }
    tick_until(last + ALERT_MERGE_SECONDS + 1.0);
    return deliveries;
}

std::set<Delivery> backtest_deliveries()
{
    BacktestSetup setup;
    setup.recordings = { backtest_fixture_path() };
    setup.rules = { liquid_rule() };
    std::set<Delivery> deliveries;
    const BacktestResult result = run_backtest(setup);
    for (const AnnouncedToken& token : result.rules.at(0).announced)
        deliveries.insert({ token.delivered_at - BACKTEST_FIXTURE_START, token.address });
    return deliveries;
}

}  // namespace

class BacktestMatchesLiveTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void the_same_alerts_at_the_same_times()
    {
        const std::set<Delivery> live = live_deliveries();
        const std::set<Delivery> backtest = backtest_deliveries();
        // A, B, E and F: the scripted fates make sure there is something to compare.
        QCOMPARE(live.size(), std::size_t(4));
        QCOMPARE(backtest, live);
    }
};

QTEST_MAIN(BacktestMatchesLiveTest)
#include "tst_backtest_matches_live.moc"
