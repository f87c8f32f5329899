// The rule, its switches and its alerts in the real window, offscreen: the
// ranking header's menu, the filtered ranking and its title, alerts merged
// and sent once with their sound, a click on an alert pinning its token, and
// nothing changed while the switches are off.

#include <algorithm>
#include <memory>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDBusConnection>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QtTest>

#include "alert_sound_effect.h"
#include "app/window_harness.h"
#include "desktop_notifier.h"
#include "rule_alerts.h"
#include "scored_tokens.h"
#include "token_monitor.h"
#include "tokens/alert_record.h"
#include "tokens/tracked_tokens.h"
#include "unreachable_stream.h"
#include "views/alert_record_window.h"
#include "views/new_token_table.h"
#include "views/ranking_table.h"
#include "views/token_row_action.h"
#include "views/watchlist_model.h"
#include "views/watchlist_window.h"

using namespace monitor;
using json = nlohmann::json;

Q_DECLARE_METATYPE(json)

namespace {

const QString RANKING_TITLE = QStringLiteral("独家潜力币排行榜 (点击名称跳转)");

struct RecordedAlerts final : AlertChannel {
    std::vector<AlertMessage> messages;
    void deliver(const AlertMessage& message) override { messages.push_back(message); }
};

struct CountedSound final : AlertSound {
    int plays = 0;
    void play() override { ++plays; }
};

// Writes the digits of n in reverse after 37 zeros, 42 characters in all for n below 1000. For n =
// 12 the parts are 2, 1 and 0, so the address ends in 210.
std::string address(int n)
{
    return "0x" + std::string(37, '0') + std::to_string(n % 10) + std::to_string(n / 10 % 10)
        + std::to_string(n / 100);
}

// Scores 57 (51 holders) or 77 (1001 holders); liquidity decides the rule
// used below.
json token(int n, int holders, int liquidity)
{
    return test::passing_token(address(n),
        { { "name", std::string("Token ").append(std::to_string(n)) },
            { "symbol", std::string("T").append(std::to_string(n)) }, { "holders", holders },
            { "liquidity", liquidity }, { "marketCap", 250000 } });
}

// Sixty tokens that outrank the rest and fail the liquidity rule (77 each),
// then `passers` that pass it (57 each): they rank below the 50 shown rows.
json passers_below_the_shown_rows(std::initializer_list<int> passers)
{
    json batch = json::array();
    for (int n = 100; n < 160; ++n)
        batch.push_back(token(n, 1001, 5000));
    for (const int n : passers)
        batch.push_back(token(n, 51, 20000));
    return batch;
}

// The bound is inclusive: token 4 in the merging test has exactly 10000 and is counted as passing.
TokenRule liquid_only()
{
    TokenRule rule;
    rule.min_liquidity = 10'000.0;
    return rule;
}

struct Harness : test::WindowHarness {
    RecordedAlerts* alerts = nullptr;
    CountedSound* sound = nullptr;

    Harness()
    {
        open();
        auto recorded = std::make_unique<RecordedAlerts>();
        alerts = recorded.get();
        rules().set_channel(std::move(recorded));
        auto counted = std::make_unique<CountedSound>();
        sound = counted.get();
        rules().set_sound(std::move(counted));
    }

    RuleMenuActions& actions() { return rules().actions(); }

    // Three candidates: 1 (77, illiquid), 2 (57, liquid), 3 (77, liquid).
    void announce_three()
    {
        window->handle_new_tokens(
            json::array({ token(1, 1001, 5000), token(2, 51, 20000), token(3, 1001, 30000) }));
    }

    // The clock moves before the redraw, so the refresh already sees the new time.
    void tick(double seconds)
    {
        clock->advance(seconds);
        window->update_display();
    }
};

// Separators are left out, so callers compare just the entries a user can pick, in menu order.
QStringList entry_texts(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        if (!action->isSeparator())
            texts << action->text();
    }
    return texts;
}

}  // namespace

class RuleAlertsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void the_ranking_header_offers_the_table_entries_with_the_switches_off()
    {
        Harness h;
        // No 退出 one slip away from the table, no 显示窗口 in a shown window.
        QCOMPARE(entry_texts(h.rules().header_menu()),
            (QStringList { QStringLiteral("筛选与提醒…"), QStringLiteral("只看符合规则的代币"),
                QStringLiteral("提醒"), QStringLiteral("自选提醒"), QStringLiteral("声音"),
                QStringLiteral("悬停时暂停刷新"), QStringLiteral("深色主题"),
                QStringLiteral("代币阶段看板"), QStringLiteral("规则回测…"),
                QStringLiteral("提醒记录"), QStringLiteral("自选"), QStringLiteral("显示的列…") }));
        for (QAction* toggle : { h.actions().filter, h.actions().alerts, h.actions().watch_alerts,
                 h.actions().sound }) {
            QVERIFY(toggle->isCheckable());
            QVERIFY(!toggle->isChecked());
        }

        h.window->show();
        QHeaderView* header = h.window->right_table()->horizontalHeader();
        QCOMPARE(header->contextMenuPolicy(), Qt::CustomContextMenu);
        Q_EMIT header->customContextMenuRequested(QPoint(10, 5));
        QTRY_VERIFY(h.rules().header_menu().isVisible());
        h.rules().header_menu().close();
    }

    void with_the_switches_off_nothing_changes()
    {
        Harness h;
        // A rule is set on purpose: without a switch it must neither filter nor alert.
        h.rules().set_rule(liquid_only());
        h.announce_three();
        h.tick(1);
        const QString status = h.window->status_label()->text();
        QCOMPARE(h.window->ranking_title()->text(), RANKING_TITLE);
        QCOMPARE(h.ranking_names(),
            (QStringList {
                QStringLiteral("Token 1"), QStringLiteral("Token 3"), QStringLiteral("Token 2") }));
        // Together 31 more seconds, well past the ten in which alerts gather, so a wrongly
        // collected one would have been delivered by now.
        h.tick(30);
        h.tick(1);
        QVERIFY(h.alerts->messages.empty());
        QCOMPARE(h.sound->plays, 0);
        QCOMPARE(h.window->status_label()->text(), status);
        QVERIFY(h.printed.isEmpty());
    }

    void the_filter_shows_only_passing_tokens_and_says_so_in_the_title()
    {
        Harness h;
        h.rules().set_rule(liquid_only());
        h.announce_three();
        h.actions().filter->setChecked(true);
        // Redrawn at once, not at the next tick.
        QCOMPARE(h.window->ranking_title()->text(), RANKING_TITLE + QStringLiteral(" · 已筛选"));
        QCOMPARE(h.ranking_names(),
            (QStringList { QStringLiteral("Token 3"), QStringLiteral("Token 2") }));

        // A pinned token stays on top though it fails the rule.
        h.window->search_input()->setText(QString::fromStdString(address(1)));
        h.window->handle_search();
        QCOMPARE(h.ranking_names(),
            (QStringList {
                QStringLiteral("Token 1"), QStringLiteral("Token 3"), QStringLiteral("Token 2") }));
        h.window->handle_clear_search();

        // A changed rule applies at once while filtering.
        TokenRule stricter = liquid_only();
        // Token 2 scores 57 and now drops out; token 3 scores 77 and stays.
        stricter.min_score = 60.0;
        h.rules().set_rule(stricter);
        QCOMPARE(h.ranking_names(), QStringList { QStringLiteral("Token 3") });

        // The stricter rule is still set, yet all three rows return: the switch alone decides
        // whether it filters.
        h.actions().filter->setChecked(false);
        QCOMPARE(h.window->ranking_title()->text(), RANKING_TITLE);
        QCOMPARE(h.ranking_names().size(), 3);
    }

    void alerts_merge_over_ten_seconds_and_come_once()
    {
        Harness h;
        h.rules().set_rule(liquid_only());
        h.actions().alerts->setChecked(true);
        h.announce_three();
        h.tick(1);  // 2 and 3 pass: their window opens
        h.window->handle_new_tokens(json::array({ token(4, 51, 10000) }));
        h.tick(9);
        QVERIFY(h.alerts->messages.empty());
        h.tick(1);
        QCOMPARE(h.alerts->messages.size(), std::size_t(1));
        const AlertMessage& merged = h.alerts->messages.front();
        QCOMPARE(merged.title, QStringLiteral("潜力币提醒: 3 个代币"));
        QCOMPARE(merged.lines.front(),
            QStringLiteral(
                "Token 3 T3 · 潜力分 77 · 市值 250.00K · 流动性 30.00K · 0x0000...0300"));
        QCOMPARE(merged.first_address, QString::fromStdString(address(3)));

        // The same tokens never again; a newcomer gets its own alert.
        h.tick(20);
        QCOMPARE(h.alerts->messages.size(), std::size_t(1));
        h.window->handle_new_tokens(json::array({ token(5, 51, 50000) }));
        h.tick(1);
        h.tick(10);
        QCOMPARE(h.alerts->messages.size(), std::size_t(2));
        QCOMPARE(h.alerts->messages.back().title, QStringLiteral("潜力币提醒: T5"));
        QCOMPARE(h.sound->plays, 0);  // 声音 is off
    }

    void a_token_that_passes_later_is_announced_then()
    {
        Harness h;
        h.rules().set_rule(liquid_only());
        h.actions().alerts->setChecked(true);
        h.announce_three();
        h.tick(1);
        h.tick(10);
        QCOMPARE(h.alerts->messages.size(), std::size_t(1));
        // Only the address and the liquidity are sent, the latter as a string. It must be read as
        // the number 12000, and the other fields must survive, since the title still needs the
        // symbol T1.
        h.window->handle_update_tokens(
            json::array({ { { "contractAddress", address(1) }, { "liquidity", "12000" } } }));
        h.tick(1);
        h.tick(10);
        QCOMPARE(h.alerts->messages.size(), std::size_t(2));
        QCOMPARE(h.alerts->messages.back().title, QStringLiteral("潜力币提醒: T1"));
    }

    // An announced token has a history from its alert on, also when the
    // ranking does not show it.
    void an_announced_token_is_tracked_beyond_the_shown_rows()
    {
        Harness h;
        h.rules().set_rule(liquid_only());
        h.actions().alerts->setChecked(true);
        h.window->handle_new_tokens(passers_below_the_shown_rows({ 3 }));  // 3 ranks 61st
        h.tick(1);
        h.tick(10);
        QCOMPARE(h.alerts->messages.size(), std::size_t(1));
        QVERIFY(!h.ranking_names().contains(QStringLiteral("Token 3")));
        QVERIFY(h.window->store().history().tracks(address(3)));
        QVERIFY(!h.window->store().history().tracks(address(159)));
    }

    // Of a batch, only the tokens the alert names get a history; the others
    // are a count in its title.
    void only_the_tokens_an_alert_names_are_tracked()
    {
        Harness h;
        h.rules().set_rule(liquid_only());
        h.actions().alerts->setChecked(true);
        h.window->handle_new_tokens(passers_below_the_shown_rows({ 1, 2, 3, 4, 5 }));
        h.tick(1);
        h.tick(10);
        QCOMPARE(h.alerts->messages.size(), std::size_t(1));
        const AlertMessage& message = h.alerts->messages.front();
        QCOMPARE(message.title, QStringLiteral("潜力币提醒: 5 个代币"));
        QCOMPARE(message.line_addresses.size(), ALERT_BODY_LINES);
        for (int n = 1; n <= 5; ++n) {
            const bool named = std::find(message.line_addresses.begin(),
                                   message.line_addresses.end(), address(n))
                != message.line_addresses.end();
            QCOMPARE(h.window->store().history().tracks(address(n)), named);
        }
    }

    void one_sound_per_alert_with_sound_on()
    {
        Harness h;
        h.actions().alerts->setChecked(true);
        h.actions().sound->setChecked(true);
        // No rule is set here, and the default one lets all three tokens pass.
        h.announce_three();
        h.tick(1);
        h.tick(10);
        QCOMPARE(h.alerts->messages.size(), std::size_t(1));
        // Three tokens merged into one alert give one sound, not three.
        QCOMPARE(h.sound->plays, 1);
        h.tick(10);
        QCOMPARE(h.sound->plays, 1);
    }

    void alerts_switched_off_drop_what_was_gathering()
    {
        Harness h;
        h.actions().alerts->setChecked(true);
        h.announce_three();
        h.tick(1);
        h.actions().alerts->setChecked(false);
        h.tick(10);
        QVERIFY(h.alerts->messages.empty());
        // Back on, the three pass already: known, not news.
        h.actions().alerts->setChecked(true);
        h.tick(1);
        h.tick(10);
        QVERIFY(h.alerts->messages.empty());
        h.window->handle_new_tokens(json::array({ token(4, 51, 10000) }));
        h.tick(1);
        h.tick(10);
        QCOMPARE(h.alerts->messages.size(), std::size_t(1));
        QCOMPARE(h.alerts->messages.front().token_count, std::size_t(1));
    }

    void alerts_start_quietly_and_say_how_many_pass()
    {
        Harness h;
        h.rules().set_rule(liquid_only());
        h.announce_three();  // 2 and 3 pass
        h.tick(1);
        h.actions().alerts->setChecked(true);
        QCOMPARE(
            h.window->status_label()->text(), QStringLiteral("提醒已开启: 当前 2 个代币符合规则"));
        h.tick(1);
        h.tick(10);
        QVERIFY(h.alerts->messages.empty());

        // Only a token that starts to pass is announced.
        h.window->handle_update_tokens(
            json::array({ { { "contractAddress", address(1) }, { "liquidity", 12000 } } }));
        h.tick(1);
        h.tick(10);
        QCOMPARE(h.alerts->messages.size(), std::size_t(1));
        QCOMPARE(h.alerts->messages.back().title, QStringLiteral("潜力币提醒: T1"));
    }

    // Announced on the change from failing to passing, never for staying.
    void alerts_come_from_starting_to_pass_data()
    {
        QTest::addColumn<json>("change");
        QTest::addColumn<bool>("announced");
        QTest::newRow("still failing")
            << json { { "contractAddress", address(1) }, { "liquidity", 6000 } } << false;
        QTest::newRow("a passer written again")
            << json { { "contractAddress", address(3) }, { "liquidity", 40000 } } << false;
        QTest::newRow("starts to pass")
            << json { { "contractAddress", address(1) }, { "liquidity", 10000 } } << true;
    }

    void alerts_come_from_starting_to_pass()
    {
        QFETCH(json, change);
        QFETCH(bool, announced);
        Harness h;
        h.rules().set_rule(liquid_only());
        h.actions().alerts->setChecked(true);
        h.announce_three();
        h.tick(1);
        h.tick(10);
        QCOMPARE(h.alerts->messages.size(), std::size_t(1));
        h.window->handle_update_tokens(json::array({ change }));
        h.tick(1);
        h.tick(10);
        QCOMPARE(h.alerts->messages.size(), std::size_t(announced ? 2 : 1));
    }

    // A new rule is judged at once: what passes only under it is announced.
    void a_changed_rule_announces_its_new_passers()
    {
        Harness h;
        h.rules().set_rule(liquid_only());
        h.actions().alerts->setChecked(true);
        h.announce_three();
        h.tick(1);
        h.tick(10);
        QCOMPARE(h.alerts->messages.size(), std::size_t(1));
        h.rules().set_rule(TokenRule {});
        h.tick(1);
        h.tick(10);
        QCOMPARE(h.alerts->messages.size(), std::size_t(2));
        QCOMPARE(h.alerts->messages.back().title, QStringLiteral("潜力币提醒: T1"));
    }

    // A token is named only if it still passes when the alert goes out, with
    // its figures of that moment; one that stopped passing inside the merge
    // window is recorded as short-lived instead.
    void an_alert_is_true_when_it_is_sent_data()
    {
        QTest::addColumn<json>("changes");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("first_line_start");
        QTest::addColumn<int>("short_lived");
        const QString t3 = QStringLiteral("Token 3 T3 · 潜力分 77 · 市值 250.00K · 流动性 ");
        QTest::newRow("both still pass") << json::array() << QStringLiteral("潜力币提醒: 2 个代币")
                                         << t3 + QStringLiteral("30.00K") << 0;
        QTest::newRow("figures of the moment it is sent")
            << json::array({ { { "contractAddress", address(3) }, { "liquidity", 44000 } } })
            << QStringLiteral("潜力币提醒: 2 个代币") << t3 + QStringLiteral("44.00K") << 0;
        QTest::newRow("one stops passing")
            << json::array({ { { "contractAddress", address(2) }, { "liquidity", 9440 } } })
            << QStringLiteral("潜力币提醒: T3") << t3 + QStringLiteral("30.00K") << 1;
        QTest::newRow("stops and passes again")
            << json::array({ { { "contractAddress", address(2) }, { "liquidity", 9440 } },
                   { { "contractAddress", address(2) }, { "liquidity", 10000 } } })
            << QStringLiteral("潜力币提醒: 2 个代币") << t3 + QStringLiteral("30.00K") << 0;
        QTest::newRow("both stop passing")
            << json::array({ { { "contractAddress", address(2) }, { "liquidity", 9440 } },
                   { { "contractAddress", address(3) }, { "liquidity", 100 } } })
            << QString() << QString() << 2;
    }

    void an_alert_is_true_when_it_is_sent()
    {
        QFETCH(json, changes);
        QFETCH(QString, title);
        QFETCH(QString, first_line_start);
        QFETCH(int, short_lived);
        Harness h;
        h.rules().set_rule(liquid_only());
        h.actions().alerts->setChecked(true);
        h.actions().sound->setChecked(true);
        h.announce_three();  // 2 and 3 pass
        h.tick(1);
        h.window->handle_update_tokens(changes);
        h.tick(9);
        QVERIFY(h.alerts->messages.empty());
        h.tick(1);
        const AlertRecord& record = h.window->store().alert_record();
        if (title.isEmpty()) {
            QVERIFY(h.alerts->messages.empty());
            QCOMPARE(h.sound->plays, 0);
        } else {
            QCOMPARE(h.alerts->messages.size(), std::size_t(1));
            QCOMPARE(h.sound->plays, 1);
            QCOMPARE(h.alerts->messages.front().title, title);
            const QString first = h.alerts->messages.front().lines.front();
            QVERIFY2(first.startsWith(first_line_start), qPrintable(first));
        }
        QCOMPARE(record.size(), std::size_t(2));
        int recorded_short_lived = 0;
        for (std::size_t i = 0; i < record.size(); ++i)
            recorded_short_lived += record.newest(i).kind == AlertKind::short_lived;
        QCOMPARE(recorded_short_lived, short_lived);

        // A dropped token that passes again is news again.
        if (short_lived > 0) {
            h.window->handle_update_tokens(
                json::array({ { { "contractAddress", address(2) }, { "liquidity", 15000 } } }));
            h.tick(1);
            h.tick(10);
            QCOMPARE(h.alerts->messages.back().title, QStringLiteral("潜力币提醒: T2"));
            QCOMPARE(record.newest(0).kind, AlertKind::named);
            QCOMPARE(record.newest(0).liquidity, 15000.0);
        }
    }

    // Named and counted tokens enter the record with their figures at the
    // alert, newest first.
    void the_record_holds_every_token_an_alert_named_or_counted()
    {
        Harness h;
        h.rules().set_rule(liquid_only());
        h.actions().alerts->setChecked(true);
        h.window->handle_new_tokens(passers_below_the_shown_rows({ 1, 2, 3, 4, 5 }));
        h.tick(1);
        h.tick(10);
        const AlertRecord& record = h.window->store().alert_record();
        QCOMPARE(record.size(), std::size_t(5));
        int named = 0;
        for (std::size_t i = 0; i < record.size(); ++i) {
            const AlertRecordEntry& entry = record.newest(i);
            named += entry.kind == AlertKind::named;
            QCOMPARE(entry.alerted_at, h.clock->now());
            QCOMPARE(entry.score, 57.0);
            QCOMPARE(entry.liquidity, 20000.0);
            QCOMPARE(entry.holders, 51.0);
            QCOMPARE(entry.progress, 0.5);
            QCOMPARE(entry.stage, std::optional(TokenStage::fresh));
            QVERIFY(entry.name.starts_with("Token "));
        }
        QCOMPARE(named, int(ALERT_BODY_LINES));
    }

    // A mute holds back notifications and sound while it lasts, the record
    // still filling and the tray's tooltip saying until when; then alerts go
    // out again.
    void a_mute_holds_notifications_and_sound_until_it_ends_data()
    {
        QTest::addColumn<bool>("hour");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("until");
        QTest::newRow("15 minutes") << false << 15.0 * 60 << QStringLiteral("06:28:20");
        QTest::newRow("1 hour") << true << 3600.0 << QStringLiteral("07:13:20");
    }

    void a_mute_holds_notifications_and_sound_until_it_ends()
    {
        QFETCH(bool, hour);
        QFETCH(double, seconds);
        QFETCH(QString, until);
        Harness h;
        h.rules().set_rule(liquid_only());
        h.actions().alerts->setChecked(true);
        h.actions().sound->setChecked(true);
        (hour ? h.actions().mute_hour : h.actions().mute_quarter_hour)->trigger();
        QVERIFY(h.rules().muted());
        h.tick(1);
        QVERIFY2(h.rules().tool_tip().endsWith(QStringLiteral("\n已静音至 ") + until),
            qPrintable(h.rules().tool_tip()));
        h.announce_three();
        h.tick(1);
        h.tick(10);
        QVERIFY(h.alerts->messages.empty());
        QCOMPARE(h.sound->plays, 0);
        QCOMPARE(h.window->store().alert_record().size(), std::size_t(2));

        h.tick(seconds - 13);  // a second before the end
        QVERIFY(h.rules().muted());
        h.tick(1);
        QVERIFY(!h.rules().muted());
        QVERIFY(!h.rules().tool_tip().contains(QStringLiteral("静音")));
        QVERIFY(h.alerts->messages.empty());  // what came due is not sent late
        h.window->handle_update_tokens(
            json::array({ { { "contractAddress", address(1) }, { "liquidity", 12000 } } }));
        h.tick(1);
        h.tick(10);
        QCOMPARE(h.alerts->messages.size(), std::size_t(1));
        QCOMPARE(h.sound->plays, 1);
    }

    // 自选提醒, off at start: a watched token's entry into 即将打满 and its
    // fill give one notification each, with their own sound and the fill's
    // time from creation; a dip back and a second crossing give none.
    void a_watched_token_alerts_once_per_late_stage()
    {
        Harness h;
        auto counted = std::make_unique<CountedSound>();
        CountedSound& watch_sound = *counted;
        h.rules().set_watch_sound(std::move(counted));
        QVERIFY(!h.actions().watch_alerts->isChecked());
        json first = token(7, 51, 20000);
        first["progress"] = 0.2;
        first["createTime"] = (h.clock->now() - 3600.0) * 1000.0;  // an hour old
        h.window->handle_new_tokens(json::array({ first }));
        const QString address7 = QString::fromStdString(address(7));
        TokenRowAction& watch = *h.actions().watch_token;
        watch.prepare(address7);
        QCOMPARE(watch.text(), QStringLiteral("加入自选"));
        watch.trigger();
        QVERIFY(h.window->store().watchlist().contains(address(7)));
        watch.prepare(address7);
        QCOMPARE(watch.text(), QStringLiteral("移出自选"));

        const auto progress = [&](double value) {
            h.window->handle_update_tokens(
                json::array({ { { "contractAddress", address(7) }, { "progress", value } } }));
            h.tick(1);
        };
        progress(0.8);  // noted while 自选提醒 is off: no news later
        QVERIFY(h.alerts->messages.empty());
        h.actions().watch_alerts->setChecked(true);
        h.actions().sound->setChecked(true);
        progress(0.6);
        progress(0.9);
        QVERIFY(h.alerts->messages.empty());  // 即将打满 was reached before

        // A second token, watched while fresh, crosses and fills.
        json second = token(8, 51, 20000);
        second["progress"] = 0.1;
        second["createTime"] = (h.clock->now() - 600.0) * 1000.0;
        h.window->handle_new_tokens(json::array({ second }));
        QVERIFY(watch_token(h.window->store(), address(8), h.clock->now()));
        const auto progress8 = [&](double value) {
            h.window->handle_update_tokens(
                json::array({ { { "contractAddress", address(8) }, { "progress", value } } }));
            h.tick(1);
        };
        progress8(0.75);
        QCOMPARE(h.alerts->messages.size(), std::size_t(1));
        QCOMPARE(h.alerts->messages.back().title, QStringLiteral("自选提醒: T8 即将打满"));
        progress8(0.5);
        progress8(0.8);
        QCOMPARE(h.alerts->messages.size(), std::size_t(1));
        progress8(1.0);
        QCOMPARE(h.alerts->messages.size(), std::size_t(2));
        QCOMPARE(h.alerts->messages.back().title, QStringLiteral("自选提醒: T8 已打满"));
        QVERIFY2(
            h.alerts->messages.back().lines.front().endsWith(QStringLiteral(" · 打满用时 10分")),
            qPrintable(h.alerts->messages.back().lines.front()));
        progress8(0.9);
        progress8(1.0);
        progress(1.0);
        QCOMPARE(h.alerts->messages.size(), std::size_t(3));  // token 7's fill
        QCOMPARE(h.alerts->messages.back().title, QStringLiteral("自选提醒: T7 已打满"));
        QCOMPARE(watch_sound.plays, 3);
        QCOMPARE(h.sound->plays, 0);  // the rule's chime is another sound
        QCOMPARE(h.window->store().alert_record().newest(0).kind, AlertKind::watched_filled);

        watch.prepare(address7);
        watch.trigger();
        QVERIFY(!h.window->store().watchlist().contains(address(7)));
    }

    // The rows' menus of both tables offer 加入自选 for their token, and 自选
    // opens the watchlist's window.
    void the_watchlist_is_reached_from_the_rows_and_the_menus()
    {
        Harness h;
        h.announce_three();
        h.tick(1);
        QVERIFY(h.window->left_table()->row_menu_actions().contains(h.actions().watch_token));
        QVERIFY(h.window->right_table()->row_menu_actions().contains(h.actions().watch_token));
        QVERIFY(watch_token(h.window->store(), address(2), h.clock->now()));
        h.actions().watchlist->trigger();
        const auto open
            = h.window->findChildren<WatchlistWindow*>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(open.size(), 1);
        QCOMPARE(open.front()->view().model()->rowCount(), 1);
        QCOMPARE(open.front()->view().model()->index(0, WatchlistModel::name).data().toString(),
            QStringLiteral("Token 2"));
        // The model keeps Qt's contracts while the list grows and shrinks.
        QAbstractItemModelTester tester(
            &open.front()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(watch_token(h.window->store(), address(3), h.clock->now()));
        h.tick(1);
        QCOMPARE(open.front()->view().model()->rowCount(), 2);
        h.window->store().watchlist().remove(address(2));
        h.tick(1);
        QCOMPARE(open.front()->view().model()->rowCount(), 1);
    }

    // Kept with the settings when 记住这些设置 is ticked: a restart watches the
    // tokens again as the market brings them; without it nothing is written.
    void the_watchlist_survives_a_restart_only_when_kept_data()
    {
        QTest::addColumn<bool>("kept");
        QTest::newRow("kept") << true;
        QTest::newRow("not kept") << false;
    }

    void the_watchlist_survives_a_restart_only_when_kept()
    {
        QFETCH(bool, kept);
        QTemporaryDir config;
        const QString file = config.filePath(QStringLiteral("kept.conf"));
        const auto kept_in_file = [&](MonitorOptions& options) { options.settings_file = file; };
        const auto start = [&] {
            auto harness = std::make_unique<test::WindowHarness>();
            harness->open(kept_in_file);
            return harness;
        };
        {
            auto first_start = start();
            TokenMonitor* first = first_start->window.get();
            first->rule_alerts().actions().keep_settings->setChecked(kept);
            first->handle_new_tokens(json::array({ token(1, 51, 20000), token(2, 51, 20000) }));
            for (const int n : { 2, 1 }) {
                TokenRowAction& watch = *first->rule_alerts().actions().watch_token;
                watch.prepare(QString::fromStdString(address(n)));
                watch.trigger();
            }
            QCOMPARE(first->store().watchlist().size(), std::size_t(2));
        }
        QCOMPARE(QFile::exists(file), kept);
        auto second_start = start();
        TokenMonitor* second = second_start->window.get();
        QCOMPARE(second->store().watchlist().expected().size(), std::size_t(kept ? 2 : 0));
        second->handle_new_tokens(json::array({ token(1, 51, 20000), token(3, 51, 20000) }));
        second->update_display();
        const Watchlist& watchlist = second->store().watchlist();
        QCOMPARE(watchlist.contains(address(1)), kept);
        QVERIFY(!watchlist.contains(address(3)));
        if (kept) {
            QVERIFY(second->store().history().tracks(address(1)));
            QCOMPARE(watchlist.expected(), std::vector<std::string> { address(2) });
            // Still kept across a save before the token came back.
            second->rule_alerts().actions().sound->setChecked(true);
            auto third = start();
            QCOMPARE(third->window->store().watchlist().expected(),
                (std::vector<std::string> { address(1), address(2) }));
        }
    }

    // 提醒记录 from the menus, or asked for by a notification, opens one
    // window that follows the refreshes.
    void the_alert_record_opens_once_and_follows_the_refreshes()
    {
        Harness h;
        h.rules().set_rule(liquid_only());
        h.actions().alerts->setChecked(true);
        h.actions().alert_record->trigger();
        Q_EMIT h.rules().alert_record_requested();
        const QList<AlertRecordWindow*> open
            = h.window->findChildren<AlertRecordWindow*>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(open.size(), 1);
        QVERIFY(open.front()->isVisible());
        QCOMPARE(open.front()->view().model()->rowCount(), 0);
        h.announce_three();
        h.tick(1);
        h.tick(10);
        QCOMPARE(open.front()->view().model()->rowCount(), 2);
    }

    // 提醒 restored from the kept settings is as quiet as switching it on:
    // what passes once the market's first tokens are judged is known.
    void restored_alerts_announce_nothing_that_already_passes()
    {
        QTemporaryDir config;
        const QString file = config.filePath(QStringLiteral("kept.conf"));
        const auto kept_in_file = [&](MonitorOptions& options) { options.settings_file = file; };
        {
            test::WindowHarness first;
            first.open(kept_in_file);
            first.rules().set_rule(liquid_only());
            first.rules().actions().alerts->setChecked(true);
            first.rules().actions().keep_settings->setChecked(true);
        }
        test::WindowHarness restarted;
        restarted.open(kept_in_file);
        ManualClock* clock = restarted.clock.get();
        TokenMonitor& window = *restarted.window;
        auto recorded = std::make_unique<RecordedAlerts>();
        RecordedAlerts& alerts = *recorded;
        window.rule_alerts().set_channel(std::move(recorded));
        QVERIFY(window.rule_alerts().actions().alerts->isChecked());
        const auto tick = [&](double seconds) {
            clock->advance(seconds);
            window.update_display();
        };
        tick(1);  // no market yet
        window.handle_new_tokens(
            json::array({ token(1, 1001, 5000), token(2, 51, 20000), token(3, 1001, 30000) }));
        tick(1);
        QCOMPARE(
            window.status_label()->text(), QStringLiteral("提醒已开启: 当前 2 个代币符合规则"));
        tick(10);
        tick(10);
        QVERIFY(alerts.messages.empty());
        QVERIFY(window.store().alert_record().empty());

        window.handle_update_tokens(
            json::array({ { { "contractAddress", address(1) }, { "liquidity", 12000 } } }));
        tick(1);
        tick(10);
        QCOMPARE(alerts.messages.size(), std::size_t(1));
        QCOMPARE(alerts.messages.front().title, QStringLiteral("潜力币提醒: T1"));
    }

    void a_click_on_an_alert_pins_its_token_as_a_search_does()
    {
        Harness h;
        h.announce_three();
        h.tick(1);
        // Hidden first, so that opening the alert has to bring the window back as well as pin the
        // token.
        h.window->hide();
        const QString wanted = QString::fromStdString(address(2));
        h.rules().open_alert(wanted);
        QVERIFY(h.window->isVisible());
        QCOMPARE(h.window->search_input()->text(), wanted);
        QVERIFY(h.window->store().search_result_token());
        // Compares pointers: the pin must be the pool's own token object, not a copy.
        QCOMPARE(h.window->store().search_result_token().get(),
            h.window->store().all_tokens_pool().at(address(2)).get());
        QCOMPARE(h.window->status_label()->text(), QStringLiteral("已找到并置顶: Token 2"));
        // Token 2 has the lowest score of the three, so only the pin can put it first.
        QCOMPARE(h.ranking_names().front(), QStringLiteral("Token 2"));
    }

    void the_state_line_counts_passing_candidates_and_the_last_message_age()
    {
        Harness h;
        h.rules().set_rule(liquid_only());
        h.actions().alerts->setChecked(true);
        // Before any message the counts are 0 / 0 and the second line says so instead of giving an
        // age.
        h.tick(1);
        QCOMPARE(
            h.rules().tool_tip(), QStringLiteral("符合规则: 0 / 0 个候选代币\n尚未收到行情消息"));
        h.announce_three();
        // The age drops the fraction: 5.5 seconds after the message it reads 5. Tokens 2 and 3
        // meet the rule, hence 2 / 3.
        h.tick(5.5);
        QCOMPARE(h.rules().tool_tip(),
            QStringLiteral("符合规则: 2 / 3 个候选代币\n最近行情消息: 5 秒前"));
    }

    void quit_does_what_the_close_button_does_data()
    {
        QTest::addColumn<bool>("from_menu");
        QTest::newRow("close button") << false;
        QTest::newRow("退出") << true;
    }

    void quit_does_what_the_close_button_does()
    {
        QFETCH(bool, from_menu);
        Harness h;
        h.window->show();
        if (from_menu)
            h.actions().quit->trigger();
        else
            h.window->close();
        // The whole list is compared, so a second shutdown or a stray line would fail too.
        QCOMPARE(
            h.printed, QStringList { QStringLiteral("Close event triggered. Shutting down...") });
        QCOMPARE(h.window->status_label()->text(), QStringLiteral("正在关闭..."));
        QVERIFY(!h.window->isVisible());
        QVERIFY(!h.window->gui_refresh_timer()->isActive());
    }

    void show_window_brings_a_hidden_window_back()
    {
        Harness h;
        // Minimized and then hidden, so the action has to undo both; showing alone could leave the
        // window minimized.
        h.window->showMinimized();
        h.window->hide();
        h.actions().show_window->trigger();
        QVERIFY(h.window->isVisible());
        QVERIFY(!(h.window->windowState() & Qt::WindowMinimized));
    }

    void without_a_notification_service_or_tray_the_status_line_tells()
    {
        Harness h;
        const QDBusConnection nowhere = QDBusConnection::connectToBus(
            QStringLiteral("unix:path=/nonexistent/token-monitor-test-bus"),
            QStringLiteral("nowhere"));
        QVERIFY(!nowhere.isConnected());
        QStringList opened;
        DesktopNotifier notifier(
            nowhere, nullptr,
            [&](const QString& text, int ms) { h.window->show_temp_status(text, ms); },
            [&](const QString& address) { opened << address; });
        AlertMessage message;
        message.title = QStringLiteral("潜力币提醒: T3");
        message.lines = QStringList { QStringLiteral(
            "Token 3 T3 · 潜力分 77 · 市值 250.00K · 流动性 30.00K") };
        message.first_address = QStringLiteral("0xabc");
        notifier.deliver(message);
        QCOMPARE(h.window->status_label()->text(),
            QStringLiteral(
                "潜力币提醒: T3  Token 3 T3 · 潜力分 77 · 市值 250.00K · 流动性 30.00K"));
        QVERIFY(opened.isEmpty());
        QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
    }

    // The chime is compiled in and loads; with no audio device (offscreen,
    // a build machine) playing it neither fails nor blocks.
    void the_chime_is_built_in_and_plays_without_an_audio_device()
    {
        QFile wav(QStringLiteral(":/alerts/alert.wav"));
        QVERIFY(wav.open(QIODevice::ReadOnly));
        // A WAV file starts with RIFF, a four-byte size and then WAVE, so twelve bytes are enough
        // and the second mark begins at offset 8.
        const QByteArray header = wav.read(12);
        QVERIFY(header.startsWith("RIFF"));
        QCOMPARE(header.mid(8, 4), QByteArray("WAVE"));
        QVERIFY(wav.size() < 16 * 1024);

        AlertSoundEffect sound;
        QCOMPARE(sound.effect().source(), AlertSoundEffect::SOURCE);
        // Loading runs in the background; the wait ends once the effect has left both Null and
        // Loading, whether it is ready or reports an error.
        QTRY_VERIFY_WITH_TIMEOUT(sound.effect().status() != QSoundEffect::Loading
                && sound.effect().status() != QSoundEffect::Null,
            10000);
        sound.play();
        // Keeps the event loop running, so that work started by playing happens before the effect
        // is destroyed.
        QTest::qWait(300);
    }
};

QTEST_MAIN(RuleAlertsTest)
#include "tst_rule_alerts.moc"
