#include "scored_tokens.h"
#include "tokens/token_keys.h"
#include "tokens/token_score.h"
#include "tokens/token_store.h"
#include "tokens/token_values.h"

#include <QtTest>

#include <algorithm>
#include <fstream>
#include <optional>
#include <random>

using monitor::ConversionError;
using monitor::TokenRecord;
using monitor::TokenStore;
using nlohmann::json;

namespace {

// Time base in seconds. The store gets the time as an argument in these calls, so ages are exact
// sums such as T0 + 1800.
constexpr double T0 = 1'700'000'000.0;

// Throws when the file cannot be opened, and json::parse throws on malformed text, so a test never
// goes on with empty data.
json load_fixture(const char* name)
{
    const std::string path = std::string(MONITOR_TEST_DATA_DIR) + "/fixtures/store/" + name;
    std::ifstream file(path);
    if (!file)
        throw std::runtime_error("missing fixture " + path);
    return json::parse(file);
}

json scoring_token(const std::string& address)
{
    return monitor::test::passing_token(address, { { "holders", 100 }, { "liquidity", 5000 } });
}

// Keeps the order of the list. A record without a text contractAddress makes at() or get() throw.
QStringList addresses_of(const TokenStore::RecordList& records)
{
    QStringList addresses;
    for (const TokenRecord& record : records)
        addresses << QString::fromStdString(record->at("contractAddress").get<std::string>());
    return addresses;
}

// Walks the candidates in the container's own order, which the ranking relies on for ties, so
// tests compare whole sequences and not just membership.
QStringList candidate_order(const TokenStore& store)
{
    QStringList addresses;
    for (const auto& [address, record] : store.right_table_candidates())
        addresses << QString::fromStdString(address);
    return addresses;
}

// Gives null for an unknown address, which tests use to check absence. The returned handle is one
// more holder of the record, so it can still be read after the pool has replaced or removed its
// entry.
TokenRecord pool_record(const TokenStore& store, const std::string& address)
{
    const auto hit = store.all_tokens_pool().find(address);
    return hit == store.all_tokens_pool().end() ? nullptr : TokenRecord(hit->second);
}

// Looks in the candidates alone. The result can differ from pool_record for the same address, as
// when an announcement that scores 0 replaces the pool's record.
TokenRecord candidate_record(const TokenStore& store, const std::string& address)
{
    const auto hit = store.right_table_candidates().find(address);
    return hit == store.right_table_candidates().end() ? nullptr : hit->second;
}

}  // namespace

class TestTokenStore : public QObject {
    Q_OBJECT

private slots:
    void new_tokens_are_taken_newest_first();
    void new_token_list_is_cut_at_100();
    void buy_and_price_steps();
    void unreadable_buy_and_price_skip_their_steps();
    void update_only_token_becomes_the_record();
    void reannounced_update_only_token_that_scores();
    void reannounced_update_only_token_that_scores_zero();
    void candidate_order_through_drop_and_reentry();
    void dropping_a_candidate_keeps_the_order_of_the_rest_data();
    void dropping_a_candidate_keeps_the_order_of_the_rest();
    void indexes_follow_a_growing_pool();
    void merge_replaces_annotations_and_keeps_kinds();
    void cleanup_removes_finished_idle_tokens_data();
    void cleanup_removes_finished_idle_tokens();
    void cleanup_keeps_list_seen_set_and_pin();
    void cleanup_ages_from_the_last_update();
    void failing_element_ends_only_itself();
    void failing_update_keeps_its_earlier_steps();
    void batch_that_is_not_an_array_fails();
    void long_update_batch_matches_its_updates_one_by_one();
    void unchanged_update_writes_only_last_updated_data();
    void unchanged_update_writes_only_last_updated();
    void score_step_after_updates_that_leave_the_score_data();
    void score_step_after_updates_that_leave_the_score();
    void candidates_follow_a_fresh_score_after_any_update();
    void announcement_corners_data();
    void announcement_corners();
};

void TestTokenStore::new_tokens_are_taken_newest_first()
{
    TokenStore store;
    const auto failures
        = store.handle_new_tokens(load_fixture("new_tokens_batch.json")["batch"], T0);
    QVERIFY(failures.empty());

    const QStringList expected_list = { QStringLiteral("0xddd"), QStringLiteral("0xccc"),
        QStringLiteral("0xbbb"), QStringLiteral("0xaaa") };
    QCOMPARE(addresses_of(store.new_tokens_list()), expected_list);
    QCOMPARE(store.footprint().seen_new_tokens, std::size_t(4));
    QCOMPARE(store.all_tokens_pool().size(), std::size_t(4));
    QCOMPARE(
        candidate_order(store), QStringList({ QStringLiteral("0xaaa"), QStringLiteral("0xccc") }));

    // The repeated 0xaaa was ignored, data included; unread keys stay as sent.
    const TokenRecord alpha = pool_record(store, "0xaaa");
    QCOMPARE(alpha->at("name"), json("Alpha"));
    QCOMPARE(alpha->at("extraKey"), json::parse(R"({"kept":[1,2.0]})"));
    QVERIFY(alpha->at("extraKey").at("kept").at(1).is_number_float());
    QCOMPARE(alpha->at("score"), json(45.0));
    QVERIFY(!pool_record(store, "0xbbb")->contains("score"));

    // One record shared by every holder, never a copy.
    QCOMPARE(store.new_tokens_list().back().get(), alpha.get());
    QCOMPARE(candidate_record(store, "0xaaa").get(), alpha.get());

    // Arrival annotations overwrite received keys of the same name.
    const TokenRecord delta = pool_record(store, "0xddd");
    QCOMPARE(delta->at("last_updated"), json(T0));
    QCOMPARE(delta->at("price_change_state"), json("unchanged"));
    QCOMPARE(delta->at("buy_change"), json(0));
}

void TestTokenStore::new_token_list_is_cut_at_100()
{
    TokenStore store;
    json batch = json::array();
    for (int i = 0; i < 101; ++i)
        batch.push_back(scoring_token("0x" + std::to_string(i)));
    store.handle_new_tokens(batch, T0);

    QCOMPARE(store.new_tokens_list().size(), monitor::MAX_NEW_TOKENS_DISPLAY);
    QCOMPARE(store.new_tokens_list().front()->at("contractAddress"), json("0x100"));
    QCOMPARE(store.new_tokens_list().back()->at("contractAddress"), json("0x1"));
    QVERIFY(pool_record(store, "0x0"));
    QVERIFY(candidate_record(store, "0x0"));
    QVERIFY(store.announced("0x0"));
    QCOMPARE(store.right_table_candidates().begin()->first, std::string("0x0"));
}

void TestTokenStore::buy_and_price_steps()
{
    const json fixture = load_fixture("buy_and_price_steps.json");
    TokenStore store;
    store.handle_new_tokens(fixture["announce"], T0);
    // Fetched once, before the updates: the loop sees their effects through this handle only
    // because updates change the record in place.
    const TokenRecord record = pool_record(store, "0xaaa");

    // Expected buy_change and price state after each update. The second update moves neither, the
    // third adds 5 more buys to the 50 and lowers the price. buy_change therefore accumulates, and
    // an update without a step leaves the earlier values standing.
    const std::vector<std::pair<json, json>> after_each
        = { { 50, "up" }, { 50, "up" }, { 55, "down" } };
    for (std::size_t i = 0; i < after_each.size(); ++i) {
        QVERIFY(store.handle_update_tokens(fixture["updates"][i], T0 + double(i + 1)).empty());
        QCOMPARE(record->at("buy_change"), after_each[i].first);
        QCOMPARE(record->at("price_change_state"), after_each[i].second);
        QCOMPARE(record->at("last_updated"), json(T0 + double(i + 1)));
    }
    // The count is kept as the text that was sent, although the step read it as a number: 145 is 5
    // above the previous 140.
    QCOMPARE(record->at("countBuy"), json("145"));
    QCOMPARE(pool_record(store, "0xaaa").get(), record.get());
}

void TestTokenStore::unreadable_buy_and_price_skip_their_steps()
{
    const json fixture = load_fixture("buy_and_price_steps.json");
    TokenStore store;
    store.handle_new_tokens(fixture["announce"], T0);
    // Brings the record to buy_change 50 and state "up" first, so that the checks below can tell a
    // skipped step from one that reset the values.
    store.handle_update_tokens(fixture["updates"][0], T0);
    const TokenRecord record = pool_record(store, "0xaaa");

    // countBuy "abc" and price "cheap" skip both steps, the merge still happens
    // and the unguarded countBuy makes the score fail for this element only.
    const auto failures = store.handle_update_tokens(fixture["unreadable"], T0 + 5);
    QCOMPARE(failures.size(), std::size_t(1));
    QCOMPARE(record->at("buy_change"), json(50));
    QCOMPARE(record->at("price_change_state"), json("up"));
    QCOMPARE(record->at("countBuy"), json("abc"));
    QCOMPARE(record->at("holders"), json(300));
    QCOMPARE(record->at("last_updated"), json(T0 + 5));
    // The failed scoring stores nothing, so the score from before this update remains.
    QCOMPARE(record->at("score"), json(45.0));

    // A stored buy_change that is not a number cannot be raised.
    record->set("countBuy", json(10));
    record->set("buy_change", json("shown"));
    // The count rises from 10 to 20, which would add 10 to a numeric buy_change.
    store.handle_update_tokens(json::parse(R"([{"contractAddress":"0xaaa","countBuy":20}])"), T0);
    QCOMPARE(record->at("buy_change"), json("shown"));

    // An increase from a record without countBuy counts from 0, a real
    // buy_change stays real.
    record->erase("countBuy");
    // With the stored count gone, the next update gives 1.5 + (30 - 0) = 31.5.
    record->set("buy_change", json(1.5));
    store.handle_update_tokens(json::parse(R"([{"contractAddress":"0xaaa","countBuy":30}])"), T0);
    QCOMPARE(record->at("buy_change"), json(31.5));
}

void TestTokenStore::update_only_token_becomes_the_record()
{
    const json fixture = load_fixture("update_only_token.json");
    TokenStore store;
    QVERIFY(store.handle_update_tokens(fixture["update"], T0).empty());

    const TokenRecord record = pool_record(store, "0xeee");
    QVERIFY(record);
    QVERIFY(store.new_tokens_list().empty());
    QVERIFY(!store.announced("0xeee"));
    QCOMPARE(record->at("source"), json("update"));
    QCOMPARE(record->at("buy_change"), json(0));
    QCOMPARE(record->at("price_change_state"), json("unchanged"));
    QCOMPARE(record->at("last_updated"), json(T0));
    QCOMPARE(candidate_record(store, "0xeee").get(), record.get());
}

void TestTokenStore::reannounced_update_only_token_that_scores()
{
    const json fixture = load_fixture("update_only_token.json");
    TokenStore store;
    // Takes the first candidate place, so the order check below has a neighbour to compare
    // against.
    store.handle_new_tokens(json::array({ scoring_token("0xfirst") }), T0);
    store.handle_update_tokens(fixture["update"], T0);
    const TokenRecord update_made = pool_record(store, "0xeee");
    store.set_search_result_token(update_made);

    store.handle_new_tokens(fixture["announce_scoring"], T0 + 1);
    const TokenRecord announced = pool_record(store, "0xeee");
    QVERIFY(announced.get() != update_made.get());
    QCOMPARE(announced->at("source"), json("announcement"));
    // The announcement replaces the update-made record instead of merging into it, so data known
    // only from the update is gone.
    QVERIFY(!announced->contains("countBuy"));
    QCOMPARE(announced->at("buy_change"), json(0));
    QCOMPARE(store.new_tokens_list().front().get(), announced.get());
    QCOMPARE(candidate_order(store),
        QStringList({ QStringLiteral("0xfirst"), QStringLiteral("0xeee") }));
    QCOMPARE(candidate_record(store, "0xeee").get(), announced.get());
    // The pin holds a record, not an address: it keeps showing the old one after pool and
    // candidates have moved to the new.
    QCOMPARE(store.search_result_token().get(), update_made.get());
}

void TestTokenStore::reannounced_update_only_token_that_scores_zero()
{
    const json fixture = load_fixture("update_only_token.json");
    TokenStore store;
    store.handle_update_tokens(fixture["update"], T0);
    const TokenRecord update_made = pool_record(store, "0xeee");

    store.handle_new_tokens(fixture["announce_not_scoring"], T0 + 1);
    const TokenRecord announced = pool_record(store, "0xeee");
    QCOMPARE(announced->at("source"), json("announcement"));
    // The candidate entry keeps the record it had until the next update.
    QCOMPARE(candidate_record(store, "0xeee").get(), update_made.get());

    // The next update works on the pool's record; a score of 0 drops the entry.
    store.handle_update_tokens(fixture["update_not_scoring"], T0 + 2);
    QVERIFY(!candidate_record(store, "0xeee"));
    // Still T0 although an update came at T0 + 2: the replaced record is no longer reached by
    // updates.
    QCOMPARE(update_made->at("last_updated"), json(T0));

    // A positive score readmits the address with the pool's current record, which ends the split
    // between pool and candidates.
    store.handle_update_tokens(fixture["update_scoring"], T0 + 3);
    QCOMPARE(candidate_record(store, "0xeee").get(), announced.get());
    QCOMPARE(announced->at("score"), json(45.0));
}

void TestTokenStore::candidate_order_through_drop_and_reentry()
{
    const json fixture = load_fixture("candidate_order.json");
    TokenStore store;
    store.handle_new_tokens(fixture["announce"], T0);
    const QStringList initial
        = { QStringLiteral("0xaaa"), QStringLiteral("0xbbb"), QStringLiteral("0xccc") };
    QCOMPARE(candidate_order(store), initial);

    store.handle_update_tokens(fixture["drop_bbb"], T0);
    QCOMPARE(
        candidate_order(store), QStringList({ QStringLiteral("0xaaa"), QStringLiteral("0xccc") }));
    // Dropping a candidate does not write the 0 into the record; the last positive score stays.
    QCOMPARE(pool_record(store, "0xbbb")->at("score"), json(45.0));

    // A candidate that scores again, here rising from 45 to 60, keeps its place. Only leaving and
    // coming back moves a token to the end.
    store.handle_update_tokens(fixture["rescore_aaa"], T0);
    QCOMPARE(candidate_order(store).first(), QStringLiteral("0xaaa"));
    QCOMPARE(pool_record(store, "0xaaa")->at("score"), json(60.0));

    store.handle_update_tokens(fixture["revive_bbb"], T0);
    const QStringList reentered
        = { QStringLiteral("0xaaa"), QStringLiteral("0xccc"), QStringLiteral("0xbbb") };
    QCOMPARE(candidate_order(store), reentered);
}

void TestTokenStore::dropping_a_candidate_keeps_the_order_of_the_rest_data()
{
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<QStringList>("expected");
    const QString a = QStringLiteral("0xa"), b = QStringLiteral("0xb"), c = QStringLiteral("0xc"),
                  d = QStringLiteral("0xd");
    // Each row names the candidate dropped from a, b, c and the order expected once d has joined:
    // without b that is a, c, d.
    QTest::newRow("first") << a << QStringList { b, c, d };
    QTest::newRow("middle") << b << QStringList { a, c, d };
    QTest::newRow("last") << c << QStringList { a, b, d };
}

// The ranking breaks equal scores by the candidates' order: a drop at either
// end or in the middle, then a new candidate, must leave every other in place.
void TestTokenStore::dropping_a_candidate_keeps_the_order_of_the_rest()
{
    QFETCH(QString, dropped);
    QFETCH(QStringList, expected);
    TokenStore store;
    store.handle_new_tokens(
        json::array({ scoring_token("0xa"), scoring_token("0xb"), scoring_token("0xc") }), T0);
    QCOMPARE(candidate_order(store),
        QStringList({ QStringLiteral("0xa"), QStringLiteral("0xb"), QStringLiteral("0xc") }));
    // Setting exclusive to 0 makes the score 0, and that removes the candidate entry but not the
    // pooled token.
    store.handle_update_tokens(
        json::array({ { { "contractAddress", dropped.toStdString() }, { "exclusive", 0 } } }), T0);
    // The newcomer comes after the drop on purpose: it must go to the end and not into the place
    // that was freed.
    store.handle_new_tokens(json::array({ scoring_token("0xd") }), T0);
    QCOMPARE(candidate_order(store), expected);
    QCOMPARE(store.right_table_candidates().size(), std::size_t(3));
    QVERIFY(!store.right_table_candidates().contains(dropped.toStdString()));
    QVERIFY(pool_record(store, dropped.toStdString()) != nullptr);
}

// The indexes hold the pool's own keys: they must stay valid while the pool
// grows many times over and shrinks again.
void TestTokenStore::indexes_follow_a_growing_pool()
{
    constexpr int TOKENS = 5000;
    TokenStore store;
    // Fifty batches of 100 make the pool grow step by step, with index entries from early batches
    // living through every later growth.
    for (int first = 0; first < TOKENS; first += 100) {
        json batch = json::array();
        for (int i = first; i < first + 100; ++i) {
            json token = scoring_token("0xAbC" + std::to_string(i));
            // Even numbers are finished and will expire, odd ones stay, so cleanup has to take out
            // every second token.
            token["progress"] = i % 2 == 0 ? json(1) : json(0.5);
            batch.push_back(token);
        }
        store.handle_new_tokens(batch, T0);
    }
    QCOMPARE(store.all_tokens_pool().size(), std::size_t(TOKENS));
    QCOMPARE(store.address_case_index().size(), std::size_t(TOKENS));

    // One second past the 1800 second limit, so all 2500 finished tokens go, and the case index
    // has to shrink with the pool.
    QCOMPARE(store.cleanup_token_pool(T0 + 1801), std::size_t(TOKENS / 2));
    QCOMPARE(store.address_case_index().size(), store.all_tokens_pool().size());
    for (const int i : { 1, 2, 4097, 4998, 4999 }) {
        // The addresses were stored as 0xAbC, so this spelling can only be found by ignoring case.
        // The samples cover both ends of the range and one from the middle, with removed and kept
        // tokens among them.
        const auto found = store.address_case_index().candidates("0XABC" + std::to_string(i));
        const bool kept = i % 2 == 1;  // the finished ones expired
        QCOMPARE(found.size(), std::size_t(kept ? 1 : 0));
        // Reads the key through the index and expects the pool's spelling, not the one searched
        // for.
        if (kept)
            QCOMPARE(*found.front(), "0xAbC" + std::to_string(i));
    }
}

void TestTokenStore::merge_replaces_annotations_and_keeps_kinds()
{
    TokenStore store;
    store.handle_new_tokens(json::array({ scoring_token("0xaaa") }), T0);
    const TokenRecord record = pool_record(store, "0xaaa");

    // Parsed from text so that 120.0 arrives as a real and note as an explicit null.
    store.handle_update_tokens(json::parse(R"([{"contractAddress":"0xaaa",
        "price_change_state":"sent","last_updated":"sent","holders":120.0,"note":null}])"),
        T0 + 9);
    // A sent state is merged like any other key, while last_updated is stamped after the merge and
    // so overrides what was sent.
    QCOMPARE(record->at("price_change_state"), json("sent"));
    QCOMPARE(record->at("last_updated"), json(T0 + 9));
    QVERIFY(record->at("holders").is_number_float());
    // A null in an update is stored as a value; it does not erase the key. Keys the update leaves
    // out, such as exclusive, stay untouched.
    QVERIFY(record->at("note").is_null());
    QCOMPARE(record->at("exclusive"), json(1));
}

void TestTokenStore::cleanup_removes_finished_idle_tokens_data()
{
    QTest::addColumn<double>("age");
    QTest::addColumn<QStringList>("removed");

    const QStringList finished = { QStringLiteral("0xdone-int"), QStringLiteral("0xdone-real"),
        QStringLiteral("0xdone-true") };
    QTest::newRow("fresh") << 10.0 << QStringList();
    // The limit itself does not count as idle: a token goes only when its age is above 1800.
    // Doubles near T0 are spaced far closer than a millisecond, so the 1800.001 row really lies
    // past the limit.
    QTest::newRow("exactly 1800 s") << 1800.0 << QStringList();
    QTest::newRow("just past 1800 s") << 1800.001 << finished;
    QTest::newRow("a day") << 86400.0 << finished;
}

void TestTokenStore::cleanup_removes_finished_idle_tokens()
{
    QFETCH(double, age);
    QFETCH(QStringList, removed);

    TokenStore store;
    store.handle_new_tokens(load_fixture("cleanup_pool.json")["announce"], T0);
    const std::size_t before = store.all_tokens_pool().size();

    // The return value is the number of tokens removed, checked against the pool's own size as
    // well.
    QCOMPARE(store.cleanup_token_pool(T0 + age), std::size_t(removed.size()));
    QCOMPARE(store.all_tokens_pool().size(), before - std::size_t(removed.size()));
    for (const QString& address : removed)
        QVERIFY(!pool_record(store, address.toStdString()));
    // These three stay in every row, even after a day: age alone does not remove a token.
    QVERIFY(pool_record(store, "0xalmost"));
    QVERIFY(pool_record(store, "0xno-progress"));
    QVERIFY(pool_record(store, "0xdone-text"));
}

void TestTokenStore::cleanup_keeps_list_seen_set_and_pin()
{
    TokenStore store;
    json finished_scoring = scoring_token("0xaaa");
    // Finished but still a candidate from its earlier positive score: the
    // announcement of the finished token scores 0 and so leaves the entry of
    // the update-made record in place.
    store.handle_update_tokens(json::array({ finished_scoring }), T0);
    json announced = finished_scoring;
    announced["progress"] = 1;
    store.handle_new_tokens(json::array({ announced }), T0);
    QVERIFY(store.right_table_candidates().contains("0xaaa"));
    const TokenRecord original = pool_record(store, "0xaaa");
    store.set_search_result_token(original);

    QCOMPARE(store.cleanup_token_pool(T0 + 1801), std::size_t(1));
    QVERIFY(!pool_record(store, "0xaaa"));
    QVERIFY(store.right_table_candidates().empty());
    QCOMPARE(store.new_tokens_list().front().get(), original.get());
    QVERIFY(store.announced("0xaaa"));
    QCOMPARE(store.search_result_token().get(), original.get());

    // A new announcement stays ignored; an update brings it back as a new record.
    store.handle_new_tokens(json::array({ finished_scoring }), T0 + 1900);
    QVERIFY(!pool_record(store, "0xaaa"));
    store.handle_update_tokens(json::array({ finished_scoring }), T0 + 2000);
    const TokenRecord revived = pool_record(store, "0xaaa");
    QVERIFY(revived && revived.get() != original.get());
    QCOMPARE(store.search_result_token().get(), original.get());
    QCOMPARE(candidate_record(store, "0xaaa").get(), revived.get());
}

void TestTokenStore::cleanup_ages_from_the_last_update()
{
    TokenStore store;
    store.handle_new_tokens(load_fixture("cleanup_pool.json")["announce"], T0);
    // An update with nothing but the address still renews last_updated, so at T0 + 2000 this token
    // is only 1000 seconds old.
    store.handle_update_tokens(json::parse(R"([{"contractAddress":"0xdone-int"}])"), T0 + 1000);
    // Without last_updated there is no time to age from, and cleanup keeps the token. Only
    // 0xdone-true, idle for 2000 seconds, is removed.
    pool_record(store, "0xdone-real")->erase("last_updated");

    QCOMPARE(store.cleanup_token_pool(T0 + 2000), std::size_t(1));
    QVERIFY(pool_record(store, "0xdone-int"));
    QVERIFY(pool_record(store, "0xdone-real"));
    QVERIFY(!pool_record(store, "0xdone-true"));
}

void TestTokenStore::failing_element_ends_only_itself()
{
    TokenStore store;
    const auto failures
        = store.handle_new_tokens(load_fixture("failing_elements.json")["announce"], T0);

    QCOMPARE(failures.size(), std::size_t(3));
    QVERIFY2(QByteArray::fromStdString(failures[0]).contains("not an object"), failures[0].c_str());
    QVERIFY2(QByteArray::fromStdString(failures[1]).contains("null"), failures[1].c_str());
    QVERIFY2(QByteArray::fromStdString(failures[2]).contains("array"), failures[2].c_str());

    // The failing token keeps what it did before its score: seen, listed,
    // annotated and pooled, but no score and no candidate entry.
    const QStringList expected_list
        = { QStringLiteral("0xccc"), QStringLiteral("0xbad"), QStringLiteral("0xaaa") };
    QCOMPARE(addresses_of(store.new_tokens_list()), expected_list);
    const TokenRecord bad = pool_record(store, "0xbad");
    QVERIFY(store.announced("0xbad"));
    QCOMPARE(bad->at("price_change_state"), json("unchanged"));
    QVERIFY(!bad->contains("score"));
    QCOMPARE(
        candidate_order(store), QStringList({ QStringLiteral("0xaaa"), QStringLiteral("0xccc") }));
}

void TestTokenStore::failing_update_keeps_its_earlier_steps()
{
    const json fixture = load_fixture("failing_elements.json");
    TokenStore store;
    store.handle_new_tokens(fixture["announce"], T0);
    const auto failures = store.handle_update_tokens(fixture["updates"], T0 + 7);

    // The merge and the time stamp come before scoring and are not rolled back when scoring fails.
    // The old score and the candidate entry therefore stand beside the new data.
    QCOMPARE(failures.size(), std::size_t(1));
    const TokenRecord failed = pool_record(store, "0xaaa");
    QCOMPARE(failed->at("buy_change"), json(12));
    QVERIFY(failed->at("count").is_null());
    QCOMPARE(failed->at("last_updated"), json(T0 + 7));
    QCOMPARE(failed->at("score"), json(45.0));
    QCOMPARE(candidate_record(store, "0xaaa").get(), failed.get());
    // The element after the failure was applied.
    QCOMPARE(pool_record(store, "0xccc")->at("score"), json(60.0));
}

void TestTokenStore::batch_that_is_not_an_array_fails()
{
    TokenStore store;
    // A lone token object is refused just as null is; the store does not wrap it into a batch. The
    // throw comes before anything is pooled.
    QVERIFY_THROWS_EXCEPTION(ConversionError, store.handle_new_tokens(scoring_token("0xaaa"), T0));
    QVERIFY_THROWS_EXCEPTION(ConversionError, store.handle_update_tokens(json(nullptr), T0));
    QVERIFY(store.all_tokens_pool().empty());
    // An empty array is a valid batch with nothing to do and no failures.
    QVERIFY(store.handle_new_tokens(json::array(), T0).empty());
}

// A long batch that adds tokens (so the containers regrow), repeats
// addresses, drops and readmits candidates and carries failing elements must
// end as if its updates had come one per batch.
void TestTokenStore::long_update_batch_matches_its_updates_one_by_one()
{
    json announce = json::array();
    for (int i = 0; i < 5; ++i)
        announce.push_back(scoring_token("0xknown" + std::to_string(i)));
    json batch = json::array();
    for (int i = 0; i < 120; ++i) {
        // Since 7 and 45 share no factor, the numbers visit all 45 values before repeating, and an
        // address returns 45 updates later: i = 1, 46 and 91 all give 0xt7, with countBuy rising
        // by 45 each time.
        json update = { { "contractAddress", "0xt" + std::to_string(i * 7 % 45) },
            { "countBuy", i }, { "price", i % 4 }, { "holders", 10 * i },
            { "exclusive", i % 5 == 0 ? 0 : 1 }, { "progress", 0.5 }, { "liquidity", 5000 } };
        if (i % 9 == 0)
            update["contractAddress"] = "0xknown" + std::to_string(i % 5);
        // Takes effect beyond its own element because the merge keeps the key: set on 0xt7 at i =
        // 1, it is still there at 46 and 91.
        if (i % 31 == 1)
            update["socials"] = i;  // fails the score, here and in later updates
        // Mixes in elements that are no usable update: seven bare numbers (i = 3, 20, up to 105)
        // and six objects without an address (i = 4, 27, up to 119).
        batch.push_back(i % 17 == 3 ? json(i) : i % 23 == 4 ? json::object() : update);
    }

    TokenStore at_once;
    TokenStore one_by_one;
    at_once.handle_new_tokens(announce, T0);
    one_by_one.handle_new_tokens(announce, T0);
    // Both stores get the same times, otherwise last_updated would differ between records that
    // should be equal.
    const auto failures = at_once.handle_update_tokens(batch, T0 + 1);
    std::vector<std::string> expected_failures;
    for (const json& update : batch) {
        for (std::string& failure :
            one_by_one.handle_update_tokens(json::array({ update }), T0 + 1))
            expected_failures.push_back(std::move(failure));
    }

    // Texts and order must both match. A message that named the element's position in its batch
    // would break this, as every single batch has just position 0.
    QCOMPARE(failures, expected_failures);
    // Makes sure the batch really contained failures, so that the comparison above is not between
    // two empty lists.
    QVERIFY(failures.size() > 10);
    // The loop below walks only one of the pools; equal sizes are what rule out extra tokens in
    // the other.
    QCOMPARE(at_once.all_tokens_pool().size(), one_by_one.all_tokens_pool().size());
    for (const auto& [address, record] : one_by_one.all_tokens_pool())
        QCOMPARE(pool_record(at_once, address)->to_json(), record->to_json());
    QCOMPARE(candidate_order(at_once), candidate_order(one_by_one));
}

void TestTokenStore::unchanged_update_writes_only_last_updated_data()
{
    QTest::addColumn<json>("token");
    json candidate = scoring_token("0xbbb");
    candidate["price"] = "0.0010";
    candidate["countBuy"] = 10;
    candidate["socials"] = { { "website", "https://b.fun" }, { "twitter", "" } };
    QTest::newRow("a candidate") << candidate;
    json finished = candidate;
    finished["progress"] = 1;
    QTest::newRow("a finished token") << finished;
}

// The same update twice: the second one changes nothing but last_updated.
// The annotations of the first stay for the ranking to show, the candidate
// keeps its place, and the token ages from the second.
void TestTokenStore::unchanged_update_writes_only_last_updated()
{
    QFETCH(json, token);
    TokenStore store;
    store.handle_new_tokens(
        json::array({ scoring_token("0xaaa"), token, scoring_token("0xccc") }), T0);
    json update = token;
    update["price"] = "0.0020";
    update["countBuy"] = 15;
    store.handle_update_tokens(json::array({ update }), T0 + 1);
    const TokenRecord record = pool_record(store, "0xbbb");
    const json after_first = record->to_json();
    const QStringList order = candidate_order(store);
    const auto* socials = record->find("socials")->compact_object();

    QVERIFY(store.handle_update_tokens(json::array({ update }), T0 + 100).empty());
    json expected = after_first;
    expected["last_updated"] = T0 + 100;
    QCOMPARE(record->to_json(), expected);
    QCOMPARE(record->at("price_change_state"), json("up"));
    QCOMPARE(record->at("buy_change"), json(5));
    QCOMPARE(pool_record(store, "0xbbb").get(), record.get());
    QCOMPARE(record->find("socials")->compact_object(), socials);
    QCOMPARE(candidate_order(store), order);

    QCOMPARE(store.cleanup_token_pool(T0 + 1 + 1801), std::size_t(0));
    const std::size_t finished = token["progress"] == 1 ? 1 : 0;
    QCOMPARE(store.cleanup_token_pool(T0 + 100 + 1801), finished);
}

void TestTokenStore::score_step_after_updates_that_leave_the_score_data()
{
    QTest::addColumn<json>("steps");  // {"new": batch} or {"update": batch}, in turn
    QTest::addColumn<int>("last_failures");
    QTest::addColumn<QStringList>("candidates");
    QTest::addColumn<json>("score");  // of the pool's record

    const auto announce = [](json batch) { return json { { "new", std::move(batch) } }; };
    const auto update = [](json batch) { return json { { "update", std::move(batch) } }; };
    const json price_only
        = update(json::array({ { { "contractAddress", "0xaaa" }, { "price", "2" } } }));
    const json scoring = json::array({ scoring_token("0xaaa") });
    json not_exclusive = scoring_token("0xaaa");
    not_exclusive["exclusive"] = 0;
    json unreadable = scoring_token("0xaaa");
    unreadable["marketCap"] = "abc";
    const json received_score
        = update(json::array({ { { "contractAddress", "0xaaa" }, { "score", 7 } } }));

    QTest::newRow("candidate entry of a record the pool no longer holds")
        << json::array({ update(scoring), announce(json::array({ not_exclusive })), price_only })
        << 0 << QStringList() << json(nullptr);
    QTest::newRow("a score that cannot be read, again")
        << json::array({ update(json::array({ unreadable })), price_only }) << 1 << QStringList()
        << json(nullptr);
    QTest::newRow("a received score") << json::array({ announce(scoring), received_score }) << 0
                                      << QStringList({ QStringLiteral("0xaaa") }) << json(45.0);
    QTest::newRow("a received score on a token scoring 0")
        << json::array({ announce(json::array({ not_exclusive })), received_score }) << 0
        << QStringList() << json(7);
    QTest::newRow("a candidate dropped, updated again unchanged")
        << json::array({ announce(scoring), update(json::array({ not_exclusive })),
               update(json::array({ not_exclusive })), price_only })
        << 0 << QStringList() << json(45.0);
    QTest::newRow("a candidate dropped, back at the end")
        << json::array({ announce(json::array({ scoring_token("0xaaa"), scoring_token("0xbbb") })),
               update(json::array({ not_exclusive })), price_only, update(scoring) })
        << 0 << QStringList({ QStringLiteral("0xbbb"), QStringLiteral("0xaaa") }) << json(45.0);
}

// An update that changes nothing the score reads has the effect a fresh
// score would have: a stale candidate entry goes, a score that cannot be
// read fails again, a received `score` is written over.
void TestTokenStore::score_step_after_updates_that_leave_the_score()
{
    QFETCH(json, steps);
    QFETCH(int, last_failures);
    QFETCH(QStringList, candidates);
    QFETCH(json, score);

    TokenStore store;
    double now = T0;
    std::size_t failures = 0;
    for (const json& step : steps) {
        now += 1;
        failures = step.contains("new") ? store.handle_new_tokens(step["new"], now).size()
                                        : store.handle_update_tokens(step["update"], now).size();
    }
    QCOMPARE(int(failures), last_failures);
    QCOMPARE(candidate_order(store), candidates);
    const TokenRecord record = pool_record(store, "0xaaa");
    QCOMPARE(record->contains("score") ? record->at("score") : json(nullptr), score);
    for (const auto& [address, candidate] : store.right_table_candidates())
        QCOMPARE(candidate.get(), pool_record(store, address).get());
}

// Random updates of every key a token is known to carry: after each one,
// the candidates are what scoring every pool record afresh makes of them,
// in the order of their admission.
void TestTokenStore::candidates_follow_a_fresh_score_after_any_update()
{
    std::mt19937 random(35);
    const auto pick = [&](std::size_t below) {
        return std::uniform_int_distribution<std::size_t>(0, below - 1)(random);
    };
    const std::vector<json> values = { nullptr, 0, 1, 1.0, true, false, 12, 600.9, 5000, "5000",
        "abc", "", 0.5, 0.99, 3000, 250000.0, json::object(), { { "website", "https://x.fun" } },
        json::array({ 1 }), -3 };
    const std::vector<std::string> addresses = { "0xa", "0xb", "0xc", "0xd" };

    TokenStore store;
    std::vector<std::string> admitted;  // the model of the candidates' order
    double now = T0;
    for (int step = 0; step < 3000; ++step) {
        const std::string& address = addresses[pick(addresses.size())];
        json update = step < 4 ? scoring_token(address) : json { { "contractAddress", address } };
        for (std::size_t n = pick(3) + 1; n > 0; --n) {
            const std::string_view key
                = monitor::TOKEN_KEY_NAMES[pick(monitor::TOKEN_KEY_NAMES.size())];
            if (key != monitor::CONTRACT_ADDRESS_KEY)
                update[std::string(key)] = values[pick(values.size())];
        }
        if (pick(4) == 0)  // often the same values again
            update = pool_record(store, address) ? pool_record(store, address)->to_json() : update;
        const auto failures = store.handle_update_tokens(json::array({ update }), now += 1);

        const TokenRecord record = pool_record(store, address);
        std::optional<double> score;
        try {
            score = monitor::compute_token_score_100(*record);
        } catch (const ConversionError&) {
        }
        QCOMPARE(failures.size(), std::size_t(score ? 0 : 1));
        if (!score)
            continue;
        const auto at = std::find(admitted.begin(), admitted.end(), address);
        if (*score > 0.0) {
            QCOMPARE(record->at("score"), json(*score));
            QCOMPARE(candidate_record(store, address).get(), record.get());
            if (at == admitted.end())
                admitted.push_back(address);
        } else {
            QVERIFY(!store.right_table_candidates().contains(address));
            if (at != admitted.end())
                admitted.erase(at);
        }
        QStringList expected;
        for (const std::string& kept : admitted)
            expected << QString::fromStdString(kept);
        QCOMPARE(candidate_order(store), expected);
    }
}

// Steps on one finished token (so that a cleanup expires it): "announce" it,
// "update" it, "push_off" the new-token list with a hundred others, "expire"
// it from the pool. After each step: whether an announcement was taken as
// new ("new", "ignored") or, after the other steps, whether the token counts
// as announced ("seen", "unseen").
void TestTokenStore::announcement_corners_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("outcomes");

    QTest::newRow("announced") << QStringLiteral("announce") << QStringLiteral("new");
    QTest::newRow("announced twice")
        << QStringLiteral("announce announce") << QStringLiteral("new ignored");
    QTest::newRow("update only") << QStringLiteral("update") << QStringLiteral("unseen");
    QTest::newRow("update only, then announced")
        << QStringLiteral("update announce announce") << QStringLiteral("unseen new ignored");
    QTest::newRow("announced, updated")
        << QStringLiteral("announce update announce") << QStringLiteral("new seen ignored");
    QTest::newRow("dropped from the list while pooled")
        << QStringLiteral("announce push_off announce") << QStringLiteral("new seen ignored");
    QTest::newRow("removed from the pool while listed")
        << QStringLiteral("announce expire announce") << QStringLiteral("new seen ignored");
    QTest::newRow("removed while listed, then dropped") << QStringLiteral(
        "announce expire push_off announce") << QStringLiteral("new seen unseen new");
    QTest::newRow("dropped, then removed") << QStringLiteral("announce push_off expire announce")
                                           << QStringLiteral("new seen unseen new");
    QTest::newRow("removed while listed, pooled by an update, dropped") << QStringLiteral(
        "announce expire update push_off announce") << QStringLiteral("new seen seen seen ignored");
    QTest::newRow("pooled by an update after the list, dropped, removed")
        << QStringLiteral("announce expire update push_off expire announce")
        << QStringLiteral("new seen seen seen unseen new");
    QTest::newRow("gone from both, pooled by an update")
        << QStringLiteral("announce push_off expire update announce announce")
        << QStringLiteral("new seen unseen unseen new ignored");
    QTest::newRow("update only, dropped after its announcement")
        << QStringLiteral("update announce push_off expire update announce")
        << QStringLiteral("unseen new seen unseen unseen new");
}

void TestTokenStore::announcement_corners()
{
    QFETCH(QString, steps);
    QFETCH(QString, outcomes);
    const QStringList step_list = steps.split(QLatin1Char(' '));
    const QStringList expected = outcomes.split(QLatin1Char(' '));
    QCOMPARE(step_list.size(), expected.size());

    const std::string address = monitor::test::numbered_address(0xc0);
    const json finished = monitor::test::passing_token(address, { { "progress", 1 } });
    TokenStore store;
    double now = T0;
    std::size_t fillers = 0;
    for (qsizetype i = 0; i < step_list.size(); ++i) {
        const std::string step = step_list[i].toStdString();
        now += 1.0;
        std::string outcome;
        if (step == "announce") {
            const TokenRecord front
                = store.new_tokens_list().empty() ? nullptr : store.new_tokens_list().front();
            store.handle_new_tokens(json::array({ finished }), now);
            const TokenRecord& after = store.new_tokens_list().front();
            const bool taken
                = after.get() != front.get() && after->at("contractAddress") == json(address);
            outcome = taken ? "new" : "ignored";
            QVERIFY(store.announced(address));
        } else {
            if (step == "update") {
                store.handle_update_tokens(json::array({ finished }), now);
            } else if (step == "push_off") {
                json batch = json::array();
                for (std::size_t n = 0; n < monitor::MAX_NEW_TOKENS_DISPLAY; ++n)
                    batch.push_back(monitor::test::passing_token(
                        monitor::test::numbered_address(0x1000 + static_cast<int>(fillers++))));
                store.handle_new_tokens(batch, now);
            } else if (step == "expire") {
                now += monitor::TOKEN_EXPIRATION_SECONDS + 1.0;
                QCOMPARE(store.cleanup_token_pool(now), std::size_t(1));
                QVERIFY(!pool_record(store, address));
            } else {
                QFAIL(("unknown step " + step).c_str());
            }
            outcome = store.announced(address) ? "seen" : "unseen";
        }
        QCOMPARE(outcome, expected[i].toStdString());
        // Every filler stays pooled and announced.
        QCOMPARE(store.footprint().seen_new_tokens, fillers + (store.announced(address) ? 1 : 0));
    }
}

// Generates a main without an application object, as these tests need no event loop. The moc file
// is included after it because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_APPLESS_MAIN(TestTokenStore)
#include "tst_token_store.moc"
