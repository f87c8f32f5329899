// The pool's counts of tokens by name and by creator: they grow as copies
// arrive, fall as earlier tokens leave, follow a renamed token, and a token
// that leaves the pool leaves nothing behind in the index.

#include "tokens/token_store.h"

#include "../support/scored_tokens.h"

#include <QtTest>

using namespace monitor;
using monitor::test::numbered_address;
using monitor::test::scored_token;
using nlohmann::json;

namespace {

constexpr double T0 = 1'700'000'000.0;

json named(int n, const std::string& name, const std::string& symbol, const std::string& dev)
{
    json token = scored_token(n);
    token["name"] = name;
    token["symbol"] = symbol;
    if (!dev.empty())
        token["devAddress"] = dev;
    return token;
}

std::optional<std::uint32_t> same_name(const TokenStore& store, int n)
{
    return store.pool_counts(numbered_address(n)).same_name;
}

std::optional<std::uint32_t> same_creator(const TokenStore& store, int n)
{
    return store.pool_counts(numbered_address(n)).same_creator;
}

// A finished token idle past its expiry, so the cleanup removes it.
void expire(TokenStore& store, int n, double now)
{
    store.handle_update_tokens(
        json::array({ { { "contractAddress", numbered_address(n) }, { "progress", 1 } } }), now);
}

}  // namespace

class PoolNameIndexTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void copies_count_as_they_arrive_data()
    {
        QTest::addColumn<json>("batch");
        QTest::addColumn<QList<int>>("counts");

        QTest::newRow("distinct names")
            << json::array({ named(1, "Pepe", "PEPE", "d"), named(2, "Doge", "DOGE", "d") })
            << QList<int> { 1, 1 };
        QTest::newRow("same name, other case and spaces") << json::array(
            { named(1, "Pepe Coin", "PC", ""), named(2, "PEPECOIN", "X", ""),
                named(3, "ｐｅｐｅ ｃｏｉｎ", "Y", "") }) << QList<int> { 1, 2, 3 };
        // A copy that takes the original's symbol for its name.
        QTest::newRow("symbol matches name")
            << json::array({ named(1, "Pepe", "PEPE", ""), named(2, "Frog", "pepe", "") })
            << QList<int> { 1, 2 };
        QTest::newRow("matching name and symbol of one earlier counts it once") << json::array(
            { named(1, "Pepe", "FROG", ""), named(2, "pepe", "frog", "") }) << QList<int> { 1, 2 };
        QTest::newRow("name of one, symbol of another") << json::array(
            { named(1, "Pepe", "A", ""), named(2, "Frog", "B", ""), named(3, "pepe", "frog", "") })
                                                        << QList<int> { 1, 1, 3 };
        QTest::newRow("empty names match nothing")
            << json::array({ named(1, "", "", ""), named(2, " ", "!", "") }) << QList<int> { 0, 0 };
    }

    void copies_count_as_they_arrive()
    {
        QFETCH(json, batch);
        QFETCH(QList<int>, counts);
        TokenStore store;
        QVERIFY(store.handle_new_tokens(batch, T0).empty());
        for (int i = 0; i < counts.size(); ++i)
            QCOMPARE(int(same_name(store, i + 1).value_or(0)), counts[i]);
    }

    void counts_fall_as_earlier_tokens_leave()
    {
        TokenStore store;
        store.handle_new_tokens(
            json::array({ named(1, "Pepe", "P1", "0xdev"), named(2, "pepe", "P2", "0xdev"),
                named(3, "PEPE", "P3", "0xdev"), named(4, "Other", "O", "0xother") }),
            T0);
        QCOMPARE(same_name(store, 3), 3u);
        QCOMPARE(same_creator(store, 3), 3u);
        QCOMPARE(same_creator(store, 4), 1u);

        expire(store, 1, T0);
        store.cleanup_token_pool(T0 + TOKEN_EXPIRATION_SECONDS + 1);
        QVERIFY(!store.all_tokens_pool().contains(numbered_address(1)));
        QCOMPARE(same_name(store, 2), 1u);  // now the original
        QCOMPARE(same_name(store, 3), 2u);
        QCOMPARE(same_creator(store, 3), 2u);
        QCOMPARE(store.pool_counts(numbered_address(1)), PoolCounts {});
    }

    // Earlier is by creation: a token heard of late may be the original.
    void the_first_created_is_the_original()
    {
        TokenStore store;
        json late = named(1, "Pepe", "A", "0xd");
        late["createTime"] = 2'000;
        json early = named(2, "pepe", "B", "0xd");
        early["createTime"] = 1'000;
        json unknown = named(3, "PEPE", "C", "0xd");
        unknown["createTime"] = "soon";
        store.handle_new_tokens(json::array({ late, early, unknown }), T0);
        QCOMPARE(same_name(store, 2), 1u);
        QCOMPARE(same_name(store, 1), 2u);
        QCOMPARE(same_name(store, 3), 3u);  // unreadable counts as latest
        QCOMPARE(same_creator(store, 1), 2u);
        // A creation time that changes moves the token.
        store.handle_update_tokens(
            json::array({ { { "contractAddress", numbered_address(3) }, { "createTime", 10 } } }),
            T0 + 1);
        QCOMPARE(same_name(store, 3), 1u);
        QCOMPARE(same_name(store, 1), 3u);
    }

    void a_renamed_token_moves_and_keeps_its_place()
    {
        TokenStore store;
        store.handle_new_tokens(json::array({ named(1, "Pepe", "A", "0xd1"),
                                    named(2, "Doge", "B", "0xd2"), named(3, "pepe", "C", "0xd2") }),
            T0);
        QCOMPARE(same_name(store, 3), 2u);
        // Token 1 takes another name: token 3 becomes the original of "pepe".
        store.handle_update_tokens(json::array({ { { "contractAddress", numbered_address(1) },
                                       { "name", "Doge" }, { "devAddress", "0xd2" } } }),
            T0 + 1);
        QCOMPARE(same_name(store, 3), 1u);
        QCOMPARE(same_name(store, 1), 1u);  // it came before token 2
        QCOMPARE(same_name(store, 2), 2u);
        QCOMPARE(same_creator(store, 1), 1u);
        QCOMPARE(same_creator(store, 3), 3u);
    }

    void a_token_leaving_leaves_nothing_behind()
    {
        TokenStore store(50);
        for (int n = 1; n <= 400; ++n) {
            store.handle_new_tokens(json::array({ named(n, n % 3 ? "Pepe" : "Doge",
                                        std::string("S").append(std::to_string(n)),
                                        std::string("0xdev").append(std::to_string(n % 7))) }),
                T0 + n);
            if (n % 2)
                expire(store, n, T0 + n);
        }
        // The odd ones expire, the ceiling takes the even ones down.
        store.cleanup_token_pool(T0 + 400 + TOKEN_EXPIRATION_SECONDS + 1);
        QVERIFY(store.all_tokens_pool().size() <= MAX_NEW_TOKENS_DISPLAY);
        // Each token: its name, its symbol and its creator.
        QCOMPARE(store.pool_names().entries(), 3 * store.all_tokens_pool().size());
        expire(store, 400, T0 + 400);
        store.cleanup_token_pool(T0 + 800 + TOKEN_EXPIRATION_SECONDS + 1);
        QCOMPARE(store.pool_names().entries(), 3 * store.all_tokens_pool().size());
    }

    void the_copycat_condition_follows_the_original_leaving()
    {
        TokenStore store;
        TokenRule rule;
        rule.excludes_copycats = true;
        store.set_rule(rule);
        store.handle_new_tokens(
            json::array({ named(1, "Pepe", "A", ""), named(2, "PEPE", "B", "") }), T0);
        QVERIFY(store.right_table_candidates().passes(numbered_address(1)));
        QVERIFY(!store.right_table_candidates().passes(numbered_address(2)));

        expire(store, 1, T0);
        store.cleanup_token_pool(T0 + TOKEN_EXPIRATION_SECONDS + 1);
        QVERIFY(store.right_table_candidates().passes(numbered_address(2)));
    }

    void the_creator_condition_follows_arrivals_and_leaves()
    {
        TokenStore store;
        TokenRule rule;
        rule.max_same_creator = 1;
        store.set_rule(rule);
        store.handle_new_tokens(json::array({ named(1, "A", "A", "0xd"), named(2, "B", "B", "0xd"),
                                    named(3, "C", "C", "") }),
            T0);
        QVERIFY(store.right_table_candidates().passes(numbered_address(1)));
        QVERIFY(!store.right_table_candidates().passes(numbered_address(2)));
        // No creator to count: the condition cannot be read.
        QVERIFY(!store.right_table_candidates().passes(numbered_address(3)));

        expire(store, 1, T0);
        store.cleanup_token_pool(T0 + TOKEN_EXPIRATION_SECONDS + 1);
        QVERIFY(store.right_table_candidates().passes(numbered_address(2)));
    }

    // Bundles are no input of the score: the store judges again all the same.
    void a_write_of_a_key_a_condition_reads_judges_again()
    {
        TokenStore store;
        TokenRule rule;
        rule.max_bundler_share = 0.2;
        store.set_rule(rule);
        store.handle_new_tokens(json::array({ named(1, "A", "A", "") }), T0);
        QVERIFY(store.right_table_candidates().passes(numbered_address(1)));
        store.handle_update_tokens(json::array({ { { "contractAddress", numbered_address(1) },
                                       { "bundlerHoldingPercent", 0.5 } } }),
            T0 + 1);
        QVERIFY(!store.right_table_candidates().passes(numbered_address(1)));
    }

    void marks_of_a_pooled_token_carry_its_counts()
    {
        TokenStore store;
        json copy = named(2, "pepe", "B", "");
        copy["devPosition"] = 2;
        store.handle_new_tokens(json::array({ named(1, "Pepe", "A", ""), copy }), T0);
        const std::string address = numbered_address(2);
        const auto marks = store.marks_of(address, *store.all_tokens_pool().at(address));
        QCOMPARE(marks_short_text(marks, 2), std::string("开发者已清仓 同名第 2 个"));
    }
};

QTEST_APPLESS_MAIN(PoolNameIndexTest)
#include "tst_pool_name_index.moc"
