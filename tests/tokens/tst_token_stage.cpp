#include "record/field_value.h"
#include "tokens/token_stage.h"
#include "tokens/token_store.h"

#include <QtTest>

#include <optional>
#include <set>

using monitor::FieldValue;
using monitor::StageIndex;
using monitor::TokenStage;
using monitor::TokenStore;
using nlohmann::json;

Q_DECLARE_METATYPE(std::optional<TokenStage>)

namespace {

constexpr double T0 = 1'700'000'000.0;

json token(const std::string& address, const json& progress)
{
    return { { "contractAddress", address }, { "progress", progress } };
}

// The stage's addresses newest first, space-separated.
QString newest_first(const TokenStore& store, TokenStage stage)
{
    QStringList addresses;
    store.visit_stage_newest_first(stage, [&](const std::string& address, const auto&, double) {
        addresses << QString::fromStdString(address);
        return true;
    });
    return addresses.join(u' ');
}

}  // namespace

class TestTokenStage : public QObject {
    Q_OBJECT

private slots:
    void stage_of_progress_data();
    void stage_of_progress();
    void entering_a_stage_keeps_its_time();
    void newest_entry_comes_first();
    void leaving_every_stage_and_removal();
    void a_new_threshold_refiles_the_pool();
    void the_latest_entries_keep_their_time();
    void a_returning_token_keeps_one_entry_data();
    void a_returning_token_keeps_one_entry();
    void a_stage_emptied_of_its_latest_shows_its_older_tokens();
};

void TestTokenStage::stage_of_progress_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<std::optional<TokenStage>>("expected");
    const auto fresh = std::optional(TokenStage::fresh);
    const auto filling = std::optional(TokenStage::filling);
    const auto filled = std::optional(TokenStage::filled);
    const std::optional<TokenStage> none;
    QTest::newRow("zero") << QByteArray(R"({"progress":0})") << fresh;
    QTest::newRow("negative") << QByteArray(R"({"progress":-0.2})") << fresh;
    QTest::newRow("just below") << QByteArray(R"({"progress":0.6999})") << fresh;
    QTest::newRow("at threshold") << QByteArray(R"({"progress":0.7})") << filling;
    QTest::newRow("above threshold") << QByteArray(R"({"progress":0.95})") << filling;
    QTest::newRow("just below one") << QByteArray(R"({"progress":0.999999})") << filling;
    QTest::newRow("one") << QByteArray(R"({"progress":1})") << filled;
    QTest::newRow("one real") << QByteArray(R"({"progress":1.0})") << filled;
    QTest::newRow("above one") << QByteArray(R"({"progress":1.2})") << filled;
    QTest::newRow("true reads as one") << QByteArray(R"({"progress":true})") << filled;
    QTest::newRow("absent reads as zero") << QByteArray(R"({})") << fresh;
    QTest::newRow("numeric text") << QByteArray(R"({"progress":"0.75"})") << filling;
    QTest::newRow("word text") << QByteArray(R"({"progress":"half"})") << none;
    QTest::newRow("empty text") << QByteArray(R"({"progress":""})") << none;
    QTest::newRow("null") << QByteArray(R"({"progress":null})") << none;
    QTest::newRow("nan text") << QByteArray(R"({"progress":"nan"})") << none;
    QTest::newRow("array") << QByteArray(R"({"progress":[0.5]})") << none;
    // The score refuses an infinite progress, so no stage takes it either.
    QTest::newRow("Infinity text") << QByteArray(R"({"progress":"Infinity"})") << none;
    QTest::newRow("inf text") << QByteArray(R"({"progress":"inf"})") << none;
    QTest::newRow("-inf text") << QByteArray(R"({"progress":"-inf"})") << none;
    QTest::newRow("overflowing text") << QByteArray(R"({"progress":"1e400"})") << none;
    QTest::newRow("largest finite")
        << QByteArray(R"({"progress":1.7976931348623157e308})") << filled;
}

void TestTokenStage::stage_of_progress()
{
    QFETCH(QByteArray, record);
    QFETCH(std::optional<TokenStage>, expected);
    const json object = json::parse(record.toStdString());
    QCOMPARE(monitor::stage_of(FieldValue(object), monitor::DEFAULT_FILLING_THRESHOLD), expected);
}

void TestTokenStage::entering_a_stage_keeps_its_time()
{
    TokenStore store;
    store.handle_new_tokens(json::array({ token("0xa", 0.1) }), T0);
    QCOMPARE(store.stage_entry("0xa")->entered, std::optional<double>(T0));
    store.handle_update_tokens(json::array({ token("0xa", 0.3) }), T0 + 5);
    QCOMPARE(store.stage_entry("0xa")->entered, std::optional<double>(T0));  // still fresh
    store.handle_update_tokens(json::array({ token("0xa", 0.8) }), T0 + 9);
    QCOMPARE(store.stage_entry("0xa")->stage, TokenStage::filling);
    QCOMPARE(store.stage_entry("0xa")->entered, std::optional<double>(T0 + 9));
    QCOMPARE(store.stages().size(TokenStage::fresh), std::size_t { 0 });
    // An update that repeats what the score read still lands in the stage.
    store.handle_update_tokens(json::array({ token("0xa", 0.8) }), T0 + 12);
    QCOMPARE(store.stage_entry("0xa")->entered, std::optional<double>(T0 + 9));
    store.handle_update_tokens(json::array({ token("0xa", 1) }), T0 + 20);
    QCOMPARE(store.stage_entry("0xa")->stage, TokenStage::filled);
    QCOMPARE(store.stage_entry("0xa")->entered, std::optional<double>(T0 + 20));
    QCOMPARE(newest_first(store, TokenStage::filling), QString());
}

void TestTokenStage::newest_entry_comes_first()
{
    TokenStore store;
    store.handle_new_tokens(json::array({ token("0xa", 0.1), token("0xb", 0.2) }), T0);
    store.handle_new_tokens(json::array({ token("0xc", 0.3) }), T0 + 1);
    QCOMPARE(newest_first(store, TokenStage::fresh), QStringLiteral("0xc 0xb 0xa"));
    // Moving on and back makes a token the newest entry again.
    store.handle_update_tokens(json::array({ token("0xa", 0.9) }), T0 + 2);
    store.handle_update_tokens(json::array({ token("0xa", 0.1) }), T0 + 3);
    QCOMPARE(newest_first(store, TokenStage::fresh), QStringLiteral("0xa 0xc 0xb"));
}

void TestTokenStage::leaving_every_stage_and_removal()
{
    TokenStore store;
    store.handle_new_tokens(json::array({ token("0xa", 0.1), token("0xb", 1) }), T0);
    store.handle_update_tokens(json::array({ token("0xa", "broken") }), T0 + 1);
    QVERIFY(!store.stage_entry("0xa"));
    QCOMPARE(newest_first(store, TokenStage::fresh), QString());
    store.handle_update_tokens(json::array({ token("0xa", 0.2) }), T0 + 2);
    QCOMPARE(store.stage_entry("0xa")->entered, std::optional<double>(T0 + 2));

    // A finished token idle past the expiry leaves the pool and its stage.
    store.cleanup_token_pool(T0 + monitor::TOKEN_EXPIRATION_SECONDS + 10);
    QVERIFY(!store.all_tokens_pool().contains("0xb"));
    QVERIFY(!store.stage_entry("0xb"));
    QCOMPARE(newest_first(store, TokenStage::filled), QString());
    QCOMPARE(newest_first(store, TokenStage::fresh), QStringLiteral("0xa"));
}

void TestTokenStage::a_new_threshold_refiles_the_pool()
{
    TokenStore store;
    store.handle_new_tokens(json::array({ token("0xa", 0.5), token("0xb", 0.8) }), T0);
    store.set_stage_threshold(0.4, T0 + 7);
    QCOMPARE(newest_first(store, TokenStage::filling), QStringLiteral("0xa 0xb"));
    QCOMPARE(store.stage_entry("0xa")->entered, std::optional<double>(T0 + 7));
    QCOMPARE(store.stage_entry("0xb")->entered, std::optional<double>(T0));
    // Later writes judge by the new threshold too.
    store.handle_new_tokens(json::array({ token("0xc", 0.45) }), T0 + 8);
    QCOMPARE(store.stage_entry("0xc")->stage, TokenStage::filling);
}

// Past RECENT_STAGE_ENTRIES entries into a stage, the oldest forget when
// they came, never their stage; the stage is read by its latest entries, and
// entries whose tokens have left are passed over.
void TestTokenStage::the_latest_entries_keep_their_time()
{
    TokenStore store;
    const int total = int(monitor::RECENT_STAGE_ENTRIES) + 10;
    const auto address = [](int n) { return "0x" + std::to_string(100000 + n); };
    for (int n = 0; n < total; ++n)
        store.handle_new_tokens(json::array({ token(address(n), 0.1) }), T0 + n);
    QCOMPARE(store.stages().size(TokenStage::fresh), std::size_t(total));
    QCOMPARE(store.stage_entry(address(0))->stage, TokenStage::fresh);
    QCOMPARE(store.stage_entry(address(0))->entered, std::optional<double>());
    QCOMPARE(store.stage_entry(address(total - 1))->entered, std::optional<double>(T0 + total - 1));

    // The two newest move on; the next newest lead the stage.
    store.handle_update_tokens(
        json::array({ token(address(total - 1), 0.8), token(address(total - 2), 0.8) }),
        T0 + total);
    QCOMPARE(store.stages().size(TokenStage::fresh), std::size_t(total - 2));
    std::vector<std::pair<std::string, double>> visited;
    store.visit_stage_newest_first(
        TokenStage::fresh, [&](const std::string& seen, const auto&, double entered) {
            visited.emplace_back(seen, entered);
            return true;
        });
    QCOMPARE(visited.size(), monitor::RECENT_STAGE_ENTRIES - 2);
    QCOMPARE(visited[0].first, address(total - 3));
    QCOMPARE(visited[0].second, T0 + total - 3);
    QCOMPARE(visited[1].first, address(total - 4));
    QCOMPARE(newest_first(store, TokenStage::filling),
        QString::fromStdString(address(total - 2) + " " + address(total - 1)));  // later first
}

void TestTokenStage::a_returning_token_keeps_one_entry_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<int>("flips");
    QTest::newRow("fresh and filling, 10,000 flips") << 0.69 << 0.71 << 10'000;
    QTest::newRow("filling and filled, 10,000 flips") << 0.9 << 1.0 << 10'000;
    QTest::newRow("fresh and filled, past the kept entries")
        << 0.1 << 1.0 << int(monitor::RECENT_STAGE_ENTRIES * 3);
}

// One token whose progress flips around a threshold, among steady tokens of
// every stage: each column still shows its steady tokens, each once.
void TestTokenStage::a_returning_token_keeps_one_entry()
{
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(int, flips);
    TokenStore store;
    json steady = json::array();
    const auto add = [&](const char* prefix, int count, double progress) {
        for (int n = 0; n < count; ++n)
            steady.push_back(token(prefix + std::to_string(n), progress));
    };
    add("0xfresh", 200, 0.2);
    add("0xfilling", 200, 0.8);
    add("0xfilled", 50, 1.0);
    store.handle_new_tokens(steady, T0);
    for (int flip = 0; flip < flips; ++flip) {
        const double progress = flip % 2 == 0 ? high : low;
        store.handle_update_tokens(
            json::array({ token("0xflip", progress) }), T0 + 1 + flip * 0.01);
    }

    const std::size_t steady_counts[] = { 200, 200, 50 };
    for (std::size_t index = 0; index < monitor::TOKEN_STAGE_COUNT; ++index) {
        const auto stage = static_cast<TokenStage>(index);
        std::vector<std::string> shown;
        store.visit_stage_newest_first(stage, [&](const std::string& address, const auto&, double) {
            shown.push_back(address);
            return shown.size() < monitor::STAGE_ROWS_SHOWN;
        });
        QCOMPARE(shown.size(), monitor::STAGE_ROWS_SHOWN);
        QCOMPARE(std::set(shown.begin(), shown.end()).size(), shown.size());
        QCOMPARE(store.stages().size(stage),
            steady_counts[index] + (store.stage_entry("0xflip")->stage == stage ? 1 : 0));
        QCOMPARE(store.stages().kept(stage), store.stages().size(stage));
    }
}

// When the latest entries of a stage have all left it, the tokens that
// entered before them still fill its column, their entry time unknown.
void TestTokenStage::a_stage_emptied_of_its_latest_shows_its_older_tokens()
{
    TokenStore store;
    const int older = 60;
    const int total = int(monitor::RECENT_STAGE_ENTRIES) + older;
    const auto address = [](int n) { return "0x" + std::to_string(100000 + n); };
    json batch = json::array();
    for (int n = 0; n < total; ++n)
        batch.push_back(token(address(n), 0.1));
    store.handle_new_tokens(batch, T0);
    json moves = json::array();
    for (int n = older; n < total; ++n)
        moves.push_back(token(address(n), 0.8));
    store.handle_update_tokens(moves, T0 + 5);

    QCOMPARE(store.stages().size(TokenStage::fresh), std::size_t(older));
    std::set<std::string> shown;
    store.visit_stage_newest_first(
        TokenStage::fresh, [&](const std::string& seen, const auto&, double) {
            shown.insert(seen);
            return true;
        });
    QCOMPARE(shown.size(), std::size_t(older));
    QVERIFY(shown.contains(address(0)));
    QVERIFY(shown.contains(address(older - 1)));
    QCOMPARE(store.stage_entry(address(0))->entered, std::optional<double>());
    // The latest entries of a moved token are kept as before.
    QCOMPARE(store.stage_entry(address(total - 1))->entered, std::optional<double>(T0 + 5));
    // A token kept again enters anew when it comes back.
    store.handle_update_tokens(json::array({ token(address(0), 0.9) }), T0 + 6);
    store.handle_update_tokens(json::array({ token(address(0), 0.3) }), T0 + 7);
    QCOMPARE(store.stage_entry(address(0))->entered, std::optional<double>(T0 + 7));
    QCOMPARE(store.stages().size(TokenStage::fresh), std::size_t(older));
}

QTEST_GUILESS_MAIN(TestTokenStage)
#include "tst_token_stage.moc"
