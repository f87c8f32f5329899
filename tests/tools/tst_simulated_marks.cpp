// The simulator's launches carry every risk mark at its own rate: an hour of
// the busy market's launches, taken by the store, shows each mark, and the
// rare ones stay rare.

#include "market/token_factory.h"
#include "tokens/token_store.h"

#include <QtTest>

#include <map>

using namespace monitor;

class SimulatedMarksTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void an_hour_of_launches_shows_every_mark()
    {
        market::RandomSource random(42);
        market::TokenFactory factory;
        TokenStore store;
        constexpr int LAUNCHES = 2'000;  // an hour at the busiest day's rate
        std::int64_t now_ms = 1'700'000'000'000;
        std::vector<std::string> addresses;
        for (int i = 0; i < LAUNCHES; ++i) {
            now_ms += 1'800;
            market::LiveToken token = factory.launch(random, now_ms);
            addresses.push_back(token.record["contractAddress"].get<std::string>());
            QVERIFY(store.handle_new_tokens(nlohmann::json::array({ token.record }), now_ms / 1e3)
                        .empty());
        }
        std::map<MarkKind, int> tokens_with;
        for (const std::string& address : addresses) {
            for (const TokenMark& mark :
                store.marks_of(address, *store.all_tokens_pool().at(address)))
                ++tokens_with[mark.kind];
        }
        for (int kind = 0; kind <= int(MarkKind::platform); ++kind)
            QVERIFY2(tokens_with[MarkKind(kind)] > 0, qPrintable(QString::number(kind)));
        // Risk is the exception, not the rule.
        for (const MarkKind rare : { MarkKind::dev_sold_out, MarkKind::wash_trading,
                 MarkKind::same_name, MarkKind::tax, MarkKind::same_creator })
            QVERIFY2(tokens_with[rare] < LAUNCHES / 4, qPrintable(QString::number(int(rare))));
    }
};

QTEST_APPLESS_MAIN(SimulatedMarksTest)
#include "tst_simulated_marks.moc"
