// The alerts remember what they announced only for the tokens the pool
// still holds: a churn of many times the ceiling leaves their memory about
// the pool's size (the record within its bound, the histories of the named
// tokens within the pool), a token still pooled is not announced twice, and one
// that left and came back is news again.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QtTest>

#include "alert_channel.h"
#include "rule_alerts.h"
#include "scored_tokens.h"
#include "tokens/alert_record.h"
#include "tokens/clock.h"
#include "tokens/token_store.h"

using namespace monitor;
using json = nlohmann::json;

namespace {

constexpr std::size_t CEILING = 200;
constexpr int PER_SECOND = 20;

struct CountedAlerts final : AlertChannel {
    int sent = 0;
    void deliver(const AlertMessage&) override { ++sent; }
};

struct QuietSound final : AlertSound {
    void play() override { }
};

// Every candidate passes the empty rule; each tick brings PER_SECOND new
// ones (scored 77), so the pool turns over once every CEILING / PER_SECOND seconds.
struct AlertsAtTheCeiling {
    ManualClock clock;
    TokenStore store { CEILING };
    RuleAlerts rules { store, clock, nullptr };
    CountedAlerts* alerts = nullptr;
    int next_token = 0;
    // Updated every tick, so never the idle longest.
    json kept = nullptr;

    AlertsAtTheCeiling()
    {
        auto channel = std::make_unique<CountedAlerts>();
        alerts = channel.get();
        rules.set_channel(std::move(channel));
        rules.set_sound(std::make_unique<QuietSound>());
        rules.actions().alerts->setChecked(true);
    }

    void tick(const json& batch)
    {
        clock.advance(1.0);
        store.handle_new_tokens(batch, clock.now());
        if (!kept.is_null())
            store.handle_update_tokens(json::array({ kept }), clock.now());
        if (static_cast<long long>(clock.now()) % 30 == 0)
            store.cleanup_token_pool(clock.now());
        rules.after_refresh(clock.now());
    }

    void churn(int tokens)
    {
        for (const int end = next_token + tokens; next_token < end;) {
            json batch = json::array();
            for (int i = 0; i < PER_SECOND; ++i)
                batch.push_back(test::scored_token(next_token++, 1001));
            tick(batch);
        }
    }

    // Sends `token`, lets the merge window close and counts the alerts that
    // named or counted it.
    std::size_t alerts_of(const json& token)
    {
        const std::uint64_t before = store.alert_record().added();
        tick(json::array({ token }));
        for (int second = 0; second < 11; ++second)
            tick(json::array());
        const std::string address = token["contractAddress"].get<std::string>();
        std::size_t count = 0;
        for (std::size_t n = 0; n < store.alert_record().added() - before; ++n) {
            const AlertRecordEntry& entry = store.alert_record().newest(n);
            count += entry.address == address
                && (entry.kind == AlertKind::named || entry.kind == AlertKind::counted);
        }
        return count;
    }
};

}  // namespace

class AlertFootprintTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void the_alerts_memory_does_not_outgrow_the_pool_data()
    {
        QTest::addColumn<int>("tokens");
        QTest::newRow("ten times the ceiling") << int(10 * CEILING);
        QTest::newRow("fifty times the ceiling") << int(50 * CEILING);
    }

    void the_alerts_memory_does_not_outgrow_the_pool()
    {
        QFETCH(int, tokens);
        AlertsAtTheCeiling monitor;
        monitor.churn(tokens);
        QVERIFY(monitor.alerts->sent > 0);
        const std::size_t pool = monitor.store.all_tokens_pool().size();
        QVERIFY(pool <= CEILING + pool_trim_margin(CEILING));
        // At most a quarter beyond the pool (and a little slack) between passes.
        QVERIFY2(monitor.rules.announced_count() <= pool + pool / 4 + 64 + PER_SECOND,
            qPrintable(QStringLiteral("%1 announced, %2 pooled")
                           .arg(monitor.rules.announced_count())
                           .arg(pool)));
        // The record keeps its bound, and the histories its alerts started
        // leave with their tokens.
        const AlertRecord& record = monitor.store.alert_record();
        QVERIFY(record.size() <= AlertRecord::MAX_ENTRIES);
        QVERIFY(record.indexed_addresses() <= record.size());
        QVERIFY(monitor.store.history().size() <= pool);
    }

    // Whether the token is still pooled when it is sent again after the
    // churn decides whether it is news.
    void once_a_session_holds_for_the_pooled_tokens_data()
    {
        QTest::addColumn<bool>("kept_in_pool");
        QTest::addColumn<int>("alerts_again");
        QTest::newRow("still pooled: not again") << true << 0;
        QTest::newRow("left and came back: news again") << false << 1;
    }

    void once_a_session_holds_for_the_pooled_tokens()
    {
        QFETCH(bool, kept_in_pool);
        QFETCH(int, alerts_again);
        AlertsAtTheCeiling monitor;
        // Ranked below the churn's tokens: nothing keeps it beyond the
        // ceiling but its updates.
        const json followed = test::scored_token(1'000'000);
        QCOMPARE(monitor.alerts_of(followed), std::size_t { 1 });
        const std::string address = followed["contractAddress"].get<std::string>();
        if (kept_in_pool)
            monitor.kept = followed;
        monitor.churn(int(10 * CEILING));
        monitor.kept = nullptr;
        QCOMPARE(monitor.store.all_tokens_pool().contains(address), kept_in_pool);
        QVERIFY(monitor.rules.announced_count() < 10 * CEILING);
        QCOMPARE(monitor.alerts_of(followed), std::size_t(alerts_again));
    }
};

QTEST_MAIN(AlertFootprintTest)
#include "tst_alert_footprint.moc"
