// A token that leaves the pool takes everything of itself along: after a
// churn of many times the ceiling, no container of the store holds more
// than the pool it serves.

#include "scored_tokens.h"
#include "tokens/token_store.h"

#include <QtTest>

#include <string>

using monitor::StoreFootprint;
using monitor::TokenStore;
using monitor::test::scored_token;
using nlohmann::json;

namespace {

constexpr double T0 = 1'700'000'000.0;
constexpr std::size_t CEILING = 400;

// Token n: a candidate (scored), every third one finished and so expiring
// once idle, every fifth one flipping around the stage threshold.
json churn_token(int n, double progress_shift = 0.0)
{
    json token = scored_token(n, 11 + n % 300);
    if (n % 3 == 0)
        token["progress"] = 1;
    else if (n % 5 == 0)
        token["progress"] = 0.69 + progress_shift;
    return token;
}

// Announces `count` tokens from `first` on, 20 a second, updating the
// latest ones, and cleans up every 300 s as the monitor does; charts a few.
double churn(TokenStore& store, int first, int count, double now)
{
    double next_cleanup = now + 300.0;
    for (int n = first; n < first + count; n += 20, now += 1.0) {
        json batch = json::array();
        for (int i = n; i < n + 20; ++i)
            batch.push_back(churn_token(i));
        store.handle_new_tokens(batch, now);
        json updates = json::array();
        for (int i = std::max(first, n - 40); i < n + 20; i += 7)
            updates.push_back(churn_token(i, 0.02 * (n % 2)));
        store.handle_update_tokens(updates, now);
        if (n % 97 == 0) {
            const auto entry = store.all_tokens_pool().find(monitor::test::numbered_address(n));
            if (entry != store.all_tokens_pool().end())
                store.history().track(entry->first, *entry->second, 0.0, now);
        }
        if (now >= next_cleanup) {
            store.cleanup_token_pool(now);
            next_cleanup += 300.0;
        }
    }
    return now;
}

}  // namespace

class TestPoolFootprint : public QObject {
    Q_OBJECT

private slots:
    void no_container_outgrows_the_pool_data();
    void no_container_outgrows_the_pool();
    void a_token_announced_again_after_leaving_is_new();
};

void TestPoolFootprint::no_container_outgrows_the_pool_data()
{
    QTest::addColumn<int>("tokens");
    QTest::newRow("ten times the ceiling") << int(10 * CEILING);
    QTest::newRow("fifty times the ceiling") << int(50 * CEILING);
}

void TestPoolFootprint::no_container_outgrows_the_pool()
{
    QFETCH(int, tokens);
    TokenStore store(CEILING);
    double now = churn(store, 0, int(CEILING), T0);
    now = churn(store, int(CEILING), int(CEILING), now);
    store.cleanup_token_pool(now);
    const StoreFootprint before = store.footprint();

    now = churn(store, int(2 * CEILING), tokens, now);
    store.cleanup_token_pool(now);
    const StoreFootprint after = store.footprint();

    QVERIFY(after.pool <= CEILING);
    QCOMPARE(after.ages, after.pool);
    QCOMPARE(after.address_cases, after.pool);
    QVERIFY(after.candidates <= after.pool);
    QVERIFY(after.finished <= after.pool);
    QVERIFY(after.stage_entries <= after.pool);
    QVERIFY(after.history <= after.pool);
    // A name and a creator at most for each pooled token.
    QVERIFY(after.name_entries <= 2 * after.pool);
    // The announced addresses are the pool's and the new-token list's.
    QVERIFY(after.seen_new_tokens <= after.pool + after.new_tokens_list);
    // A churn of many more tokens leaves each container about as it was.
    const auto near = [](std::size_t now_count, std::size_t then_count) {
        return now_count <= then_count + CEILING / 10;
    };
    QVERIFY2(near(after.seen_new_tokens, before.seen_new_tokens),
        qPrintable(QStringLiteral("%1 after, %2 before")
                       .arg(after.seen_new_tokens)
                       .arg(before.seen_new_tokens)));
    QVERIFY(near(after.candidates, before.candidates));
    QVERIFY(near(after.finished, before.finished));
    QVERIFY(near(after.stage_entries, before.stage_entries));
    QVERIFY(near(after.history, before.history));
    QVERIFY(near(after.name_entries, before.name_entries));
}

// The new-token stream's dedup covers the tokens the store still holds: one
// still pooled or listed is skipped, one that has left both comes back new.
void TestPoolFootprint::a_token_announced_again_after_leaving_is_new()
{
    TokenStore store(CEILING);
    const std::string first = monitor::test::numbered_address(0);
    json finished = scored_token(0);
    finished["progress"] = 1;
    store.handle_new_tokens(json::array({ finished }), T0);
    // Still listed after it expired: announced again, it is skipped.
    store.cleanup_token_pool(T0 + monitor::TOKEN_EXPIRATION_SECONDS + 1);
    QVERIFY(!store.all_tokens_pool().contains(first));
    store.handle_new_tokens(json::array({ finished }), T0 + 2'000);
    QVERIFY(!store.all_tokens_pool().contains(first));
    QVERIFY(store.announced(first));

    // Off the list and out of the pool, its address is forgotten.
    json batch = json::array();
    for (int n = 1; n <= int(monitor::MAX_NEW_TOKENS_DISPLAY); ++n)
        batch.push_back(scored_token(n));
    store.handle_new_tokens(batch, T0 + 2'001);
    QVERIFY(!store.announced(first));
    store.handle_new_tokens(json::array({ finished }), T0 + 2'002);
    QVERIFY(store.all_tokens_pool().contains(first));
    QCOMPARE(store.new_tokens_list().front()->find("contractAddress")->as_text(), first);
}

QTEST_GUILESS_MAIN(TestPoolFootprint)
#include "tst_pool_footprint.moc"
