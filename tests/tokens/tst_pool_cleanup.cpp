// The cleanup's indexes: the same removals as a full scan of the pool under
// any sequence of store operations, and the ceiling on the pool.

#include "scored_tokens.h"
#include "tokens/token_store.h"
#include "tokens/token_values.h"

#include <QtTest>

#include <algorithm>
#include <array>
#include <iterator>
#include <random>
#include <set>

using monitor::TokenRecord;
using monitor::TokenStore;
using nlohmann::json;

namespace {

constexpr double T0 = 1'700'000'000.0;

using AddressSet = std::set<std::string>;

// The cleanup rule as one pass over the pool: finished (progress equal to 1)
// and idle for more than 1800 s, a last_updated that is no number being age 0.
AddressSet expired_by_full_scan(const TokenStore& store, double now)
{
    AddressSet expired;
    for (const auto& [address, record] : store.all_tokens_pool()) {
        const auto progress = record->find("progress");
        const auto last_updated = record->find("last_updated");
        const bool finished = progress && monitor::equals_one(*progress);
        const double age
            = last_updated && last_updated->is_number() ? now - last_updated->number() : 0.0;
        if (finished && age > monitor::TOKEN_EXPIRATION_SECONDS)
            expired.insert(address);
    }
    return expired;
}

AddressSet pool_addresses(const TokenStore& store)
{
    AddressSet addresses;
    for (const auto& [address, record] : store.all_tokens_pool())
        addresses.insert(address);
    return addresses;
}

AddressSet minus(const AddressSet& left, const AddressSet& right)
{
    AddressSet difference;
    std::set_difference(left.begin(), left.end(), right.begin(), right.end(),
        std::inserter(difference, difference.end()));
    return difference;
}

// Random tokens over a few addresses, with every kind of progress and
// last_updated a message can carry, some of them failing the score.
class RandomStream {
public:
    explicit RandomStream(unsigned seed)
        : random_(seed)
    {
    }

    json batch(bool announcement)
    {
        json elements = json::array();
        for (int n = pick(3) + 1; n > 0; --n)
            elements.push_back(element(announcement));
        return elements;
    }

    int pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }

private:
    json element(bool announcement)
    {
        json token = { { "contractAddress", "0xaddr" + std::to_string(pick(40)) } };
        if (announcement || pick(2) == 0)
            set_from(token, "progress",
                { 1, 1.0, true, 0.999, 0, nullptr, "1", "0.5", json::array(), -1 });
        if (pick(3) == 0)
            set_from(token, "last_updated", { T0, "soon", nullptr, true, 1e300, -1e300 });
        if (pick(2) == 0) {
            // Exclusive tokens are scored; a text progress then fails the score.
            token["exclusive"] = 1;
            token["holders"] = 100;
            token["liquidity"] = 5000;
        }
        return token;
    }

    void set_from(json& token, const char* key, const std::vector<json>& values)
    {
        const int choice = pick(int(values.size()) + 1);
        if (choice < int(values.size()))
            token[key] = values[std::size_t(choice)];
    }

    std::mt19937 random_;
};

json token_at(const std::string& address, bool scoring, int holders = 100)
{
    if (!scoring)
        return { { "contractAddress", address } };
    return monitor::test::passing_token(address, { { "holders", holders }, { "liquidity", 5000 } });
}

// `count` tokens that score nothing, addresses `prefix`0, `prefix`1, ...
json plain_batch(const std::string& prefix, int count)
{
    json batch = json::array();
    for (int i = 0; i < count; ++i)
        batch.push_back(token_at(prefix + std::to_string(i), false));
    return batch;
}

}  // namespace

class TestPoolCleanup : public QObject {
    Q_OBJECT

private slots:
    void cleanup_removes_what_a_full_scan_finds_data();
    void cleanup_removes_what_a_full_scan_finds();
    void below_or_at_the_ceiling_nothing_more_goes();
    void ceiling_removes_the_tokens_idle_longest();
    void ceiling_spares_the_list_the_shown_ranks_and_the_pin();
    void ceiling_counts_after_the_expired_are_gone();
    void batch_far_beyond_the_ceiling_is_trimmed_at_once_data();
    void batch_far_beyond_the_ceiling_is_trimmed_at_once();
    void trim_spares_the_list_the_shown_ranks_and_the_pin();
    void trim_follows_the_last_update();
    void trim_spares_the_rows_of_a_filtered_ranking();
    void pool_never_rehashes_below_its_ceiling();
    void sliced_cleanup_between_batches_data();
    void sliced_cleanup_between_batches();
    void token_written_between_slices_is_judged_again();
    void ceiling_in_slices_data();
    void ceiling_in_slices();
};

void TestPoolCleanup::cleanup_removes_what_a_full_scan_finds_data()
{
    QTest::addColumn<unsigned>("seed");
    for (unsigned seed : { 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u })
        QTest::addRow("seed %u", seed) << seed;
}

void TestPoolCleanup::cleanup_removes_what_a_full_scan_finds()
{
    QFETCH(unsigned, seed);
    RandomStream stream(seed);
    TokenStore store;
    double now = T0;
    std::size_t total_removed = 0;
    for (int step = 0; step < 3000; ++step) {
        // Time mostly moves on, sometimes jumps, sometimes goes back.
        now += std::array<double, 5> { 0.0, 1.0, 600.0, 1800.0,
            -700.0 }[std::size_t(stream.pick(5))];
        switch (stream.pick(4)) {
        case 0:
            store.handle_new_tokens(stream.batch(true), now);
            break;
        case 1:
        case 2:
            store.handle_update_tokens(stream.batch(false), now);
            break;
        default: {
            const double at = now
                + std::array<double, 4> { 0.0, 1800.0, 1800.5,
                      5000.0 }[std::size_t(stream.pick(4))];
            const AddressSet expected = expired_by_full_scan(store, at);
            const AddressSet before = pool_addresses(store);
            QCOMPARE(store.cleanup_token_pool(at), expected.size());
            QCOMPARE(minus(before, pool_addresses(store)), expected);
            for (const std::string& address : expected)
                QVERIFY(!store.right_table_candidates().contains(address));
            total_removed += expected.size();
        }
        }
    }
    // The sequence must exercise the rule, not only the empty case.
    QVERIFY(total_removed > 20);
}

void TestPoolCleanup::below_or_at_the_ceiling_nothing_more_goes()
{
    TokenStore store(3);
    for (int i = 0; i < 3; ++i)
        store.handle_update_tokens(
            json::array({ token_at("0xa" + std::to_string(i), false) }), T0 + i);
    QCOMPARE(store.cleanup_token_pool(T0 + 1e6), std::size_t(0));
    QCOMPARE(store.all_tokens_pool().size(), std::size_t(3));
}

void TestPoolCleanup::ceiling_removes_the_tokens_idle_longest()
{
    TokenStore store(3);
    // Idle order, longest first: a2, a0, a4, a1, a3, a5.
    const std::vector<std::pair<std::string, double>> updates = { { "0xa0", 2 }, { "0xa1", 4 },
        { "0xa2", 1 }, { "0xa3", 5 }, { "0xa4", 3 }, { "0xa5", 6 } };
    for (const auto& [address, at] : updates)
        store.handle_update_tokens(json::array({ token_at(address, false) }), T0 + at);
    // An update keeps a token young.
    store.handle_update_tokens(json::array({ token_at("0xa2", false) }), T0 + 7);

    QCOMPARE(store.cleanup_token_pool(T0 + 10), std::size_t(3));
    QCOMPARE(pool_addresses(store), (AddressSet { "0xa2", "0xa3", "0xa5" }));
    QCOMPARE(store.cleanup_token_pool(T0 + 20), std::size_t(0));
}

void TestPoolCleanup::ceiling_spares_the_list_the_shown_ranks_and_the_pin()
{
    TokenStore store(53);
    store.handle_new_tokens(json::array({ token_at("0xlisted", false) }), T0);
    store.handle_update_tokens(json::array({ token_at("0xpinned", false) }), T0 + 1);
    store.set_search_result_token(store.all_tokens_pool().at("0xpinned"));
    // s0 scores lower than the 51 after it, which tie: the shown 50 are s1 to
    // s50, so s0 and s51 are not among them although s0 entered first.
    store.handle_update_tokens(json::array({ token_at("0xs0", true, 20) }), T0 + 2);
    for (int i = 1; i <= 51; ++i)
        store.handle_update_tokens(
            json::array({ token_at("0xs" + std::to_string(i), true) }), T0 + 2 + i);
    store.handle_update_tokens(json::array({ token_at("0xlate", false) }), T0 + 100);
    QCOMPARE(store.all_tokens_pool().size(), std::size_t(55));

    QCOMPARE(store.cleanup_token_pool(T0 + 200), std::size_t(2));
    const AddressSet gone = { "0xs0", "0xs51" };
    QCOMPARE(minus(gone, pool_addresses(store)), gone);
    QVERIFY(!store.right_table_candidates().contains("0xs51"));
    QCOMPARE(store.all_tokens_pool().size(), std::size_t(53));

    // Over the ceiling with only kept tokens and one other left: that one goes.
    TokenStore small(1);
    small.handle_new_tokens(json::array({ token_at("0xlisted", false) }), T0);
    small.handle_update_tokens(json::array({ token_at("0xother", false) }), T0 + 1);
    QCOMPARE(small.cleanup_token_pool(T0 + 200), std::size_t(1));
    QCOMPARE(pool_addresses(small), AddressSet { "0xlisted" });
    QCOMPARE(small.cleanup_token_pool(T0 + 300), std::size_t(0));
}

void TestPoolCleanup::ceiling_counts_after_the_expired_are_gone()
{
    TokenStore store(1);
    json finished = token_at("0xdone", false);
    finished["progress"] = 1;
    store.handle_update_tokens(json::array({ finished }), T0);
    store.handle_update_tokens(json::array({ token_at("0xa", false) }), T0 + 1);
    store.handle_update_tokens(json::array({ token_at("0xb", false) }), T0 + 2);

    QCOMPARE(store.cleanup_token_pool(T0 + 1801), std::size_t(2));
    QCOMPARE(pool_addresses(store), AddressSet { "0xb" });
}

void TestPoolCleanup::batch_far_beyond_the_ceiling_is_trimmed_at_once_data()
{
    QTest::addColumn<bool>("announced");  // new tokens, or updates of unknown addresses
    QTest::addColumn<int>("sent");
    QTest::addColumn<int>("pool_after_batch");
    // A ceiling of 200 allows a margin of 100.
    QTest::newRow("updates within the margin") << false << 300 << 300;
    QTest::newRow("updates one past the margin") << false << 301 << 200;
    QTest::newRow("announced within the margin") << true << 300 << 300;
    QTest::newRow("announced one past the margin") << true << 301 << 200;
    QTest::newRow("far past the margin") << false << 5000 << 200;
}

// Between cleanups the ceiling holds too: a batch that takes the pool past
// it by more than the margin is cut back to the ceiling on the spot, and the
// next cleanup reports those removals with its own.
void TestPoolCleanup::batch_far_beyond_the_ceiling_is_trimmed_at_once()
{
    QFETCH(bool, announced);
    QFETCH(int, sent);
    QFETCH(int, pool_after_batch);

    TokenStore store(200);
    QCOMPARE(monitor::pool_trim_margin(200), std::size_t(100));
    const json batch = plain_batch("0xf", sent);
    if (announced)
        store.handle_new_tokens(batch, T0);
    else
        store.handle_update_tokens(batch, T0);
    QCOMPARE(store.all_tokens_pool().size(), std::size_t(pool_after_batch));
    QCOMPARE(store.address_case_index().size(), std::size_t(pool_after_batch));

    // The cleanup cuts what the batch left over the ceiling and counts the
    // batch's trim with it.
    QCOMPARE(store.cleanup_token_pool(T0 + 1), std::size_t(sent - 200));
    QCOMPARE(store.all_tokens_pool().size(), std::size_t(200));
    QCOMPARE(store.cleanup_token_pool(T0 + 2), std::size_t(0));
}

void TestPoolCleanup::trim_spares_the_list_the_shown_ranks_and_the_pin()
{
    TokenStore store(200);
    // The oldest tokens of all: one listed, one pinned, 50 ranked and one
    // candidate ranked below them.
    store.handle_new_tokens(json::array({ token_at("0xlisted", false) }), T0);
    store.handle_update_tokens(json::array({ token_at("0xpinned", false) }), T0);
    store.set_search_result_token(store.all_tokens_pool().at("0xpinned"));
    store.handle_update_tokens(json::array({ token_at("0xlow", true, 20) }), T0);
    json ranked = json::array();
    for (int i = 0; i < 50; ++i)
        ranked.push_back(token_at("0xs" + std::to_string(i), true));
    store.handle_update_tokens(ranked, T0);

    store.handle_update_tokens(plain_batch("0xf", 300), T0 + 10);
    QCOMPARE(store.all_tokens_pool().size(), std::size_t(200));
    const AddressSet pool = pool_addresses(store);
    for (const std::string kept : { "0xlisted", "0xpinned", "0xs0", "0xs49" })
        QVERIFY2(pool.contains(kept), kept.c_str());
    QVERIFY(!pool.contains("0xlow"));
    QVERIFY(!store.right_table_candidates().contains("0xlow"));
    QCOMPARE(store.right_table_candidates().size(), std::size_t(50));
    // The flood came at one time: its tokens went in address order.
    QVERIFY(!pool.contains("0xf0"));
    QVERIFY(pool.contains("0xf299"));
    QCOMPARE(store.cleanup_token_pool(T0 + 20), std::size_t(153));
}

// A token's place in the trim's order is its last write: an update or a new
// announcement makes it young again.
void TestPoolCleanup::trim_follows_the_last_update()
{
    TokenStore store(200);
    store.handle_update_tokens(plain_batch("0xold", 150), T0);
    store.handle_update_tokens(json::array({ token_at("0xold7", false) }), T0 + 5);
    store.handle_new_tokens(json::array({ token_at("0xold8", false) }), T0 + 5);
    store.handle_update_tokens(plain_batch("0xnew", 150), T0 + 10);
    QCOMPARE(store.all_tokens_pool().size(), std::size_t(300));  // within the margin

    store.handle_update_tokens(plain_batch("0xlate", 1), T0 + 20);
    QCOMPARE(store.all_tokens_pool().size(), std::size_t(200));
    const AddressSet pool = pool_addresses(store);
    for (const std::string young : { "0xold7", "0xold8", "0xnew0", "0xnew149", "0xlate0" })
        QVERIFY2(pool.contains(young), young.c_str());
    // 101 removed, all from the 148 old ones not written again: 47 of them
    // stay, besides 0xold7 and 0xold8.
    int old_left = 0;
    for (int i = 0; i < 150; ++i)
        old_left += pool.contains("0xold" + std::to_string(i)) ? 1 : 0;
    QCOMPARE(old_left, 49);
}

// With the ranking narrowed by a rule, the rows it shows are on screen too:
// a trim spares them although they rank below the whole ranking's 50.
void TestPoolCleanup::trim_spares_the_rows_of_a_filtered_ranking()
{
    TokenStore store(200);
    json liquid = token_at("0xliquid", true, 20);
    liquid["liquidity"] = 20'000;
    store.handle_update_tokens(json::array({ liquid, token_at("0xdry", true, 20) }), T0);
    json ranked = json::array();
    for (int i = 0; i < 50; ++i)
        ranked.push_back(token_at("0xs" + std::to_string(i), true));
    store.handle_update_tokens(ranked, T0);
    monitor::TokenRule rule;
    rule.min_liquidity = 10'000;
    store.set_rule(rule);
    store.set_ranking_filtered(true);

    store.handle_update_tokens(plain_batch("0xf", 300), T0 + 10);
    const AddressSet pool = pool_addresses(store);
    QVERIFY(pool.contains("0xliquid"));
    QVERIFY(!pool.contains("0xdry"));
    // The whole ranking's rows stay too, for when the filter goes off.
    QVERIFY(pool.contains("0xs0") && pool.contains("0xs49"));

    store.set_ranking_filtered(false);
    store.handle_update_tokens(plain_batch("0xg", 400), T0 + 20);
    QVERIFY(!pool_addresses(store).contains("0xliquid"));
}

// A rehash moves every entry at once, a stall that grows with the pool: the
// pool is sized for its ceiling and margin when the store is made.
void TestPoolCleanup::pool_never_rehashes_below_its_ceiling()
{
    TokenStore store(2'000);
    const std::size_t buckets = store.all_tokens_pool().bucket_count();
    for (int i = 0; i < 21; ++i)
        store.handle_new_tokens(plain_batch("0xr" + std::to_string(i) + "_", 100), T0 + i);
    QCOMPARE(store.all_tokens_pool().size(), std::size_t(2'100));
    QCOMPARE(store.all_tokens_pool().bucket_count(), buckets);
}

void TestPoolCleanup::sliced_cleanup_between_batches_data()
{
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<int>("budget");
    for (unsigned seed : { 11u, 12u, 13u })
        for (int budget : { 1, 3, 50 })
            QTest::addRow("seed %u, slices of %d", seed, budget) << seed << budget;
}

// Batches between the slices of a cleanup: each slice removes only tokens
// expired at the cleanup's time as the pool holds them then, the count is
// what the slices removed, and at the end none expired is left.
void TestPoolCleanup::sliced_cleanup_between_batches()
{
    QFETCH(unsigned, seed);
    QFETCH(int, budget);
    RandomStream stream(seed);
    TokenStore store;
    double now = T0;
    std::size_t total_removed = 0;
    for (int round = 0; round < 60; ++round) {
        for (int step = 0; step < 40; ++step) {
            now += std::array<double, 4> { 0.0, 1.0, 300.0, 1800.0 }[std::size_t(stream.pick(4))];
            store.handle_update_tokens(stream.batch(stream.pick(3) == 0), now);
        }
        // Batches between the slices come at the cleanup's time or later.
        const double at = now += 1800.0 * stream.pick(3);
        std::size_t removed = 0;
        store.begin_cleanup(at);
        for (bool more = true; more;) {
            const AddressSet expired = expired_by_full_scan(store, at);
            const AddressSet before = pool_addresses(store);
            more = store.cleanup_slice(std::size_t(budget));
            const AddressSet gone = minus(before, pool_addresses(store));
            QVERIFY(gone.size() <= std::size_t(budget));
            QCOMPARE(minus(gone, expired), AddressSet());
            removed += gone.size();
            if (stream.pick(2) == 0)
                store.handle_update_tokens(stream.batch(false), now += 1.0);
        }
        QCOMPARE(store.finish_cleanup(), removed);
        QCOMPARE(expired_by_full_scan(store, at), AddressSet());
        total_removed += removed;
    }
    QVERIFY(total_removed > 20);
}

void TestPoolCleanup::token_written_between_slices_is_judged_again()
{
    TokenStore store;
    json finished = json::array();
    for (int i = 0; i < 10; ++i)
        finished.push_back({ { "contractAddress", "0xf" + std::to_string(i) }, { "progress", 1 } });
    store.handle_update_tokens(finished, T0);

    store.begin_cleanup(T0 + 1801);
    QVERIFY(store.cleanup_slice(3));
    QCOMPARE(store.all_tokens_pool().size(), std::size_t(7));
    // Two of those still to come are written again, one as it was.
    store.handle_update_tokens(
        json::array({ finished[8], { { "contractAddress", "0xf9" } } }), T0 + 1801);
    while (store.cleanup_slice(3)) { }
    QCOMPARE(store.finish_cleanup(), std::size_t(8));
    QCOMPARE(pool_addresses(store), AddressSet({ "0xf8", "0xf9" }));
    QVERIFY(!store.cleanup_slice(3));
    QCOMPARE(store.finish_cleanup(), std::size_t(0));
}

void TestPoolCleanup::ceiling_in_slices_data()
{
    QTest::addColumn<int>("budget");
    QTest::addColumn<int>("slices");
    QTest::newRow("one at a time") << 1 << 5;
    QTest::newRow("two at a time") << 2 << 3;
    QTest::newRow("all at once") << 100 << 1;
}

// Beyond the ceiling the idle longest go, a slice's worth at a time; a token
// written between slices is no longer among them.
void TestPoolCleanup::ceiling_in_slices()
{
    QFETCH(int, budget);
    QFETCH(int, slices);
    TokenStore store(3);
    for (int i = 0; i < 8; ++i)
        store.handle_update_tokens(
            json::array({ token_at("0xa" + std::to_string(i), false) }), T0 + i);

    store.begin_cleanup(T0 + 10);
    int count = 1;
    bool more = store.cleanup_slice(std::size_t(budget));
    if (more)
        store.handle_update_tokens(json::array({ token_at("0xa4", false) }), T0 + 10);
    for (; more; ++count)
        more = store.cleanup_slice(std::size_t(budget));
    QCOMPARE(count, slices);
    QCOMPARE(store.finish_cleanup(), std::size_t(5));
    const AddressSet kept = budget >= 5 ? AddressSet({ "0xa5", "0xa6", "0xa7" })
                                        : AddressSet({ "0xa4", "0xa6", "0xa7" });
    QCOMPARE(pool_addresses(store), kept);
}

QTEST_APPLESS_MAIN(TestPoolCleanup)
#include "tst_pool_cleanup.moc"
