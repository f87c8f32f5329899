// The alert record and a backtest's rows show names that were stored or
// recorded, not read from the pool: the same hostile names as the live views
// come out bounded there, and ordinary ones unchanged.

#include <QtTest>

#include "backtest/backtest_result.h"
#include "scored_tokens.h"
#include "tokens/token_store.h"
#include "views/alert_record_model.h"
#include "views/backtest_rows_model.h"
#include "views/hostile_names.h"

using namespace monitor;
using monitor::test::add_hostile_names;
using monitor::test::numbered_address;
using monitor::test::unbounded;

class RecordedNamesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void alert_record_rows_are_bounded_data() { add_hostile_names(); }
    void alert_record_rows_are_bounded()
    {
        QFETCH(QString, text);
        QFETCH(bool, ordinary);
        TokenStore store;
        nlohmann::json token = test::scored_token(1, 201);
        token["name"] = text.toStdString();
        token["symbol"] = text.toStdString();
        store.handle_new_tokens(nlohmann::json::array({ token }), 1'700'000'000.0);
        store.record_alert(AlertKind::named, numbered_address(1),
            *store.all_tokens_pool().at(numbered_address(1)), 1'700'000'000.0);
        AlertRecordModel model(store);
        model.refresh();
        QCOMPARE(model.rowCount(), 1);
        for (const int column : { AlertRecordModel::name, AlertRecordModel::symbol }) {
            const QString shown = model.index(0, column).data().toString();
            QVERIFY(!shown.isEmpty());
            QVERIFY2(unbounded(shown).isEmpty(), qPrintable(unbounded(shown)));
            // The record keeps a name's first 256 bytes; shorter ones whole.
            if (ordinary && text.toUtf8().size() <= 256)
                QCOMPARE(shown, text);
        }
    }

    void backtest_rows_are_bounded_data() { add_hostile_names(); }
    void backtest_rows_are_bounded()
    {
        QFETCH(QString, text);
        QFETCH(bool, ordinary);
        AnnouncedToken announced;
        announced.address = text.toStdString();
        announced.name = text.toStdString();
        announced.symbol = text.toStdString();
        RuleOutcome outcome;
        outcome.rule.name = "规则一";
        outcome.announced.push_back(announced);
        BacktestResult result;
        result.rules.push_back(outcome);
        BacktestRowsModel model;
        model.set_result(result);
        QCOMPARE(model.rowCount(), 1);
        int texts_seen = 0;
        for (int column = 0; column < model.columnCount(); ++column) {
            const QString shown = model.index(0, column).data().toString();
            QVERIFY2(unbounded(shown).isEmpty(), qPrintable(unbounded(shown)));
            texts_seen += shown == text;
        }
        // Name, symbol and address, each whole when ordinary.
        QCOMPARE(texts_seen, ordinary ? 3 : 0);
    }
};

QTEST_MAIN(RecordedNamesTest)
#include "tst_recorded_names.moc"
