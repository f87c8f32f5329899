#include <QLineEdit>
#include <QTest>

#include <memory>
#include <random>

#include "tokens/token_values.h"
#include "views/contract_search.h"
#include "views/full_scan_search.h"
#include "views/recording_status_sink.h"

using namespace monitor;
using monitor::test::RecordingStatusSink;
using monitor::test::StatusMessage;
using nlohmann::json;

namespace {

constexpr double NOW = 1'700'000'000.0;
// The tests compare these messages in full. The two failures are expected with the value 3000, the
// success and clear messages with 2000.
const QString INVALID = QStringLiteral("请输入有效的合约地址!");
const QString NOT_FOUND = QStringLiteral("内存池中暂未找到该代币，请等待数据更新...");
const QString CLEARED = QStringLiteral("已清除查找结果");

QString found(const QString& name)
{
    return QStringLiteral("已找到并置顶: ") + name;
}

// The same address in two spellings. A typed key is lower-cased before the lookup, so LOWER equals
// its own key while MIXED can be found only by ignoring case.
const std::string LOWER = "0xabcdef0123456789abcdef0123456789abcdef01";
const std::string MIXED = "0xABCdef0123456789abcdef0123456789ABCDEF01";

}  // namespace

class TestContractSearch : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void search_key_rules_data();
    void search_key_rules();
    void invalid_key_keeps_pin_data();
    void invalid_key_keeps_pin();
    void found_token_is_pinned_then_redrawn();
    void found_message_name_data();
    void found_message_name();
    void not_in_pool_keeps_pin();
    void search_ignores_letter_case_of_pool_keys_data();
    void search_ignores_letter_case_of_pool_keys();
    void search_again_repins_and_redraws();
    void clear_unpins_and_redraws();
    void clear_without_pin_only_empties_field();
    void pin_survives_cleanup();
    void find_gives_what_a_full_scan_gives();

private:
    void announce(const json& token) { store_->handle_new_tokens(json::array({ token }), NOW); }
    // Takes the exact spelling under which the token was announced. Unlike the search it does not
    // ignore case, so a test can tell which of two case variants was pinned.
    TokenRecord pool_record(const std::string& address) const
    {
        return store_->all_tokens_pool().at(address);
    }

    std::unique_ptr<TokenStore> store_;
    std::unique_ptr<QLineEdit> input_;
    std::unique_ptr<RecordingStatusSink> status_;
    std::unique_ptr<ContractSearch> search_;
    // One entry for each redraw: the pin the store held when the callback ran, or an empty record
    // if nothing was pinned.
    QList<TokenRecord> pins_seen_by_redraw_;
};

void TestContractSearch::init()
{
    store_ = std::make_unique<TokenStore>();
    input_ = std::make_unique<QLineEdit>();
    status_ = std::make_unique<RecordingStatusSink>();
    pins_seen_by_redraw_.clear();
    search_ = std::make_unique<ContractSearch>(*store_, *input_);
    status_->listen(*search_);
    // What the window's wiring does with the requests: the store's pin, then
    // the redraw.
    QObject::connect(search_.get(), &ContractSearch::pin_requested, [this](const TokenRecord& pin) {
        store_->set_search_result_token(pin);
        pins_seen_by_redraw_.append(store_->search_result_token());
    });
    QObject::connect(search_.get(), &ContractSearch::unpin_requested, [this] {
        store_->set_search_result_token(nullptr);
        pins_seen_by_redraw_.append(store_->search_result_token());
    });
}

// Goes in reverse order of creation: the search works on the store, the field and the sink it was
// given, so it has to go before them.
void TestContractSearch::cleanup()
{
    search_.reset();
    status_.reset();
    input_.reset();
    store_.reset();
}

// The rules in the order they matter: strip white space at both ends, lower-case, then require a
// leading 0x and 42 characters. The digits themselves are not checked, so 40 times z after 0x is
// still a key.
void TestContractSearch::search_key_rules_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("key");  // empty: rejected

    const QString hex40 = QStringLiteral("abcdef0123456789abcdef0123456789abcdef01");
    QTest::newRow("plain") << QStringLiteral("0x") + hex40 << QStringLiteral("0x") + hex40;
    QTest::newRow("blanks and capital X") << QStringLiteral("  \t0X") + hex40.toUpper()
            + QStringLiteral(" \n") << QStringLiteral("0x") + hex40;
    QTest::newRow("Unicode white space")
        << QStringLiteral("\u3000\u00a00x") + hex40 + QStringLiteral("\u2003\u2029")
        << QStringLiteral("0x") + hex40;
    QTest::newRow("41 characters") << QStringLiteral("0x") + hex40.left(39) << QString();
    QTest::newRow("43 characters")
        << QStringLiteral("0x") + hex40 + QStringLiteral("1") << QString();
    // Both this row and the one with the leading letter have 42 characters, so only the check for
    // 0x at the very start can reject them.
    QTest::newRow("42 without 0x") << QStringLiteral("1x") + hex40 << QString();
    QTest::newRow("0x inside after a letter")
        << QStringLiteral("a0x") + hex40.left(39) << QString();
    QTest::newRow("empty") << QString() << QString();
    // Only the ends are stripped: 0x, one blank and 39 digits make 42 characters and pass.
    QTest::newRow("blank space inside counts")
        << QStringLiteral("0x ") + hex40.left(39) << QStringLiteral("0x ") + hex40.left(39);
    QTest::newRow("not hexadecimal, still a key") << QStringLiteral("0x")
            + QString(40, QLatin1Char('z')) << QStringLiteral("0x") + QString(40, QLatin1Char('z'));
    // Length counts code points: one emoji is one character, two UTF-16 units.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    QTest::newRow("42 code points, 43 units") << QStringLiteral("0x") + hex40.left(39) + emoji
                                              << QStringLiteral("0x") + hex40.left(39) + emoji;
    QTest::newRow("43 code points, 44 units") << QStringLiteral("0x") + hex40 + emoji << QString();
}

void TestContractSearch::search_key_rules()
{
    QFETCH(QString, typed);
    QFETCH(QString, key);
    const std::optional<QString> result = ContractSearch::search_key(typed);
    // A rejected text must give an empty optional, which is not the same as an optional holding an
    // empty string.
    if (key.isEmpty())
        QCOMPARE(result, std::optional<QString>());
    else
        QCOMPARE(result, std::optional<QString>(key));
}

void TestContractSearch::invalid_key_keeps_pin_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("41") << QString::fromStdString(LOWER).left(41);
    QTest::newRow("43") << QString::fromStdString(LOWER) + QStringLiteral("0");
    QTest::newRow("42 not starting 0x")
        << QStringLiteral("00") + QString::fromStdString(LOWER).mid(2);
    QTest::newRow("blank") << QStringLiteral("   ");
}

// The pin is put in the store directly, so the test does not depend on a search that succeeds. A
// rejected key must leave everything but the status as it was: same pin, no redraw, and the typed
// text still in the field for correction.
void TestContractSearch::invalid_key_keeps_pin()
{
    QFETCH(QString, typed);
    announce({ { "contractAddress", LOWER }, { "name", "Pinned" } });
    store_->set_search_result_token(pool_record(LOWER));
    input_->setText(typed);
    search_->handle_search();
    QCOMPARE(status_->messages, (QList<StatusMessage> { { INVALID, 3000 } }));
    QCOMPARE(store_->search_result_token(), pool_record(LOWER));
    QVERIFY(pins_seen_by_redraw_.isEmpty());
    QCOMPARE(input_->text(), typed);
}

void TestContractSearch::found_token_is_pinned_then_redrawn()
{
    announce({ { "contractAddress", LOWER }, { "name", "Moon" } });
    // A leading blank and capitals throughout, so the text reaches the pool key only after
    // stripping and lower-casing. The field must keep it as typed.
    const QString typed = QStringLiteral(" 0X") + QString::fromStdString(LOWER).mid(2).toUpper();
    input_->setText(typed);
    search_->handle_search();
    QCOMPARE(store_->search_result_token(), pool_record(LOWER));
    // The redraw ran once, with the pin already in place.
    QCOMPARE(pins_seen_by_redraw_, QList<TokenRecord> { pool_record(LOWER) });
    QCOMPARE(status_->messages, (QList<StatusMessage> { { found(QStringLiteral("Moon")), 2000 } }));
    QCOMPARE(input_->text(), typed);
}

// The first column is JSON source, quotes included, because an empty cell has to mean that the
// member is left out. The fallback to the first eight characters of the key applies only then: a
// name that is present but empty is shown empty.
void TestContractSearch::found_message_name_data()
{
    QTest::addColumn<QString>("name_member");  // empty: no name member
    QTest::addColumn<QString>("shown");
    QTest::newRow("text") << QStringLiteral(R"("狗狗币")") << QStringLiteral("狗狗币");
    QTest::newRow("no name: head of the key") << QString() << QStringLiteral("0xabcdef");
    QTest::newRow("empty name") << QStringLiteral(R"("")") << QString();
    QTest::newRow("number in text form") << QStringLiteral("12.5") << QStringLiteral("12.5");
    QTest::newRow("integer in text form") << QStringLiteral("7") << QStringLiteral("7");
    // The expected text comes from text_form, so this row checks that the message uses the same
    // conversion rather than fixing how null is spelled.
    QTest::newRow("null in text form")
        << QStringLiteral("null") << QString::fromStdString(text_form(json(nullptr)));
    QTest::newRow("boolean in text form")
        << QStringLiteral("true") << QString::fromStdString(text_form(json(true)));
}

void TestContractSearch::found_message_name()
{
    QFETCH(QString, name_member);
    QFETCH(QString, shown);
    json token = { { "contractAddress", LOWER } };
    if (!name_member.isEmpty())
        token["name"] = json::parse(name_member.toStdString());
    announce(token);
    input_->setText(QString::fromStdString(LOWER));
    search_->handle_search();
    QCOMPARE(status_->messages, (QList<StatusMessage> { { found(shown), 2000 } }));
}

void TestContractSearch::not_in_pool_keeps_pin()
{
    announce({ { "contractAddress", LOWER }, { "name", "Pinned" } });
    store_->set_search_result_token(pool_record(LOWER));
    // Starts with 0x and has 42 characters, so it passes as a key and fails only in the pool. That
    // separates this message from the one for invalid text.
    input_->setText(QStringLiteral("0x") + QString(40, QLatin1Char('g')));
    search_->handle_search();
    QCOMPARE(status_->messages, (QList<StatusMessage> { { NOT_FOUND, 3000 } }));
    QCOMPARE(store_->search_result_token(), pool_record(LOWER));
    QVERIFY(pins_seen_by_redraw_.isEmpty());
}

void TestContractSearch::search_ignores_letter_case_of_pool_keys_data()
{
    QTest::addColumn<QStringList>("pool_keys");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("pinned_key");

    const QString lower = QString::fromStdString(LOWER);
    const QString mixed = QString::fromStdString(MIXED);
    QTest::newRow("capitals in pool, typed lower") << QStringList { mixed } << lower << mixed;
    QTest::newRow("capitals in pool, typed upper")
        << QStringList { mixed } << QStringLiteral("0x") + lower.mid(2).toUpper() << mixed;
    // Exact means equal to the lower-cased key, not to what was typed: with both spellings in the
    // pool, typing the mixed one still pins the lower-case one.
    QTest::newRow("exact key wins over a case variant")
        << QStringList { mixed, lower } << mixed << lower;
    QTest::newRow("exact key wins, other insertion order")
        << QStringList { lower, mixed } << lower << lower;
    const QString mixed2 = QStringLiteral("0xAbcdef0123456789abcdef0123456789abcdef01");
    // Neither spelling equals the key, so the smaller string wins, whatever was inserted first.
    // Here B sorts before b, so mixed is pinned although it is announced second.
    QTest::newRow("two case variants: smallest key")
        << QStringList { mixed2, mixed } << lower << (mixed < mixed2 ? mixed : mixed2);

    // Unicode lower case decides, also where it meets ASCII: the Kelvin sign
    // lower-cases to k.
    const QString kelvin = QStringLiteral("0x\u212A") + lower.mid(3);
    const QString ascii_k = QStringLiteral("0xK") + lower.mid(3);
    const QString typed_k = QStringLiteral("0xk") + lower.mid(3);
    QTest::newRow("Kelvin sign in pool, typed k") << QStringList { kelvin } << typed_k << kelvin;
    // Both lower-case to the typed key. K is U+004B and the Kelvin sign U+212A, so K is the
    // smaller key even though the Kelvin sign is announced first.
    QTest::newRow("Kelvin sign and K: smallest key")
        << QStringList { kelvin, ascii_k } << typed_k << ascii_k;
    const QString umlaut = QStringLiteral("0x\u00C4") + lower.mid(3);
    QTest::newRow("capital umlaut in pool, typed small")
        << QStringList { umlaut } << QStringLiteral("0x\u00E4") + lower.mid(3) << umlaut;
}

void TestContractSearch::search_ignores_letter_case_of_pool_keys()
{
    QFETCH(QStringList, pool_keys);
    QFETCH(QString, typed);
    QFETCH(QString, pinned_key);
    // The name is set to the key, so the found message also tells which spelling was pinned.
    for (const QString& key : pool_keys)
        announce({ { "contractAddress", key.toStdString() }, { "name", key.toStdString() } });
    input_->setText(typed);
    search_->handle_search();
    QCOMPARE(store_->search_result_token(), pool_record(pinned_key.toStdString()));
    QCOMPARE(status_->messages, (QList<StatusMessage> { { found(pinned_key), 2000 } }));
}

// Searching for what is already pinned is not skipped: the second search redraws and reports once
// more.
void TestContractSearch::search_again_repins_and_redraws()
{
    announce({ { "contractAddress", LOWER }, { "name", "Again" } });
    input_->setText(QString::fromStdString(LOWER));
    search_->handle_search();
    search_->handle_search();
    QCOMPARE(store_->search_result_token(), pool_record(LOWER));
    QCOMPARE(pins_seen_by_redraw_.size(), 2);
    QCOMPARE(status_->messages,
        (QList<StatusMessage> {
            { found(QStringLiteral("Again")), 2000 }, { found(QStringLiteral("Again")), 2000 } }));
}

void TestContractSearch::clear_unpins_and_redraws()
{
    announce({ { "contractAddress", LOWER }, { "name", "Gone" } });
    input_->setText(QString::fromStdString(LOWER));
    search_->handle_search();
    // Forgets what the search left behind, so that the checks below see only the effects of
    // clearing.
    status_->messages.clear();
    pins_seen_by_redraw_.clear();

    search_->handle_clear_search();
    QVERIFY(input_->text().isEmpty());
    QVERIFY(!store_->search_result_token());
    // One redraw that saw an empty record: the pin was removed before the table was drawn again.
    QCOMPARE(pins_seen_by_redraw_, QList<TokenRecord> { TokenRecord() });
    QCOMPARE(status_->messages, (QList<StatusMessage> { { CLEARED, 2000 } }));
}

// With nothing pinned there is nothing to redraw or report; half-typed text is dropped silently.
void TestContractSearch::clear_without_pin_only_empties_field()
{
    input_->setText(QStringLiteral("half typed"));
    search_->handle_clear_search();
    QVERIFY(input_->text().isEmpty());
    QVERIFY(pins_seen_by_redraw_.isEmpty());
    QVERIFY(status_->messages.isEmpty());
}

void TestContractSearch::pin_survives_cleanup()
{
    announce({ { "contractAddress", LOWER }, { "name", "Old" }, { "progress", 1 } });
    input_->setText(QString::fromStdString(LOWER));
    search_->handle_search();
    const TokenRecord pinned = store_->search_result_token();
    // Without this check a failed search would go unnoticed: the comparisons below would hold
    // between two empty records.
    QVERIFY(pinned);

    // One second past the expiration time, the token leaves the pool. The store must keep the
    // pinned record by itself, since the pool no longer has it.
    QCOMPARE(store_->cleanup_token_pool(NOW + TOKEN_EXPIRATION_SECONDS + 1), std::size_t(1));
    QVERIFY(!store_->all_tokens_pool().contains(LOWER));
    QCOMPARE(store_->search_result_token(), pinned);

    // Not in the pool any more: not found, and the pin stays.
    status_->messages.clear();
    // The field still holds the address from the first search, because searching does not change
    // the text.
    search_->handle_search();
    QCOMPARE(status_->messages, (QList<StatusMessage> { { NOT_FOUND, 3000 } }));
    QCOMPARE(store_->search_result_token(), pinned);

    // An update brings the address back as a new record; a search pins that.
    store_->handle_update_tokens(
        json::array({ { { "contractAddress", LOWER }, { "name", "New" } } }), NOW + 2000);
    status_->messages.clear();
    search_->handle_search();
    // Same address, different record: a pin is not refreshed when the token returns to the pool,
    // only when it is searched for again.
    QVERIFY(store_->search_result_token() != pinned);
    QCOMPARE(store_->search_result_token(), pool_record(LOWER));
    QCOMPARE(status_->messages, (QList<StatusMessage> { { found(QStringLiteral("New")), 2000 } }));
}

void TestContractSearch::find_gives_what_a_full_scan_gives()
{
    // Case variants of a few addresses, some with letters whose lower case is
    // not ASCII or is ASCII only by Unicode rules (Kelvin sign, dotted I).
    const QStringList letters
        = { QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("K"),
              QStringLiteral("\u212A"), QStringLiteral("\u00C4"), QStringLiteral("\u00E4"),
              QStringLiteral("\u0130"), QStringLiteral("i"), QStringLiteral("1") };
    // A fixed seed repeats the same sequence on each run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937 random(11);
    const auto pick = [&](qsizetype below) {
        // Both bounds of the distribution are inclusive, hence below - 1: pick(4) gives 0 to 3.
        return std::uniform_int_distribution<qsizetype>(0, below - 1)(random);
    };
    // Three random letters and 37 zeros make 42 characters. Several letters fold together, such as
    // k, K and the Kelvin sign, so 400 draws produce many case variants and repeats of the same
    // address.
    const auto address = [&] {
        QString text = QStringLiteral("0x");
        for (int i = 0; i < 3; ++i)
            text += letters[pick(letters.size())];
        return text + QString(37, QLatin1Char('0'));
    };
    QStringList keys;
    for (int step = 0; step < 400; ++step) {
        const QString added = address();
        // Three keys a step, 1200 in all: the address as stored, its lower-case form, and the
        // lower-case form of another random address that may or may not be in the pool.
        keys << added << added.toLower() << address().toLower();
        json token = { { "contractAddress", added.toStdString() } };
        if (pick(4) == 0)
            token["progress"] = 1;
        store_->handle_update_tokens(json::array({ token }), NOW + step);
        // Mixes removals with insertions, so a lookup must not return tokens that are gone. At
        // step 49 a token stored at step 10 is 19 seconds past the expiration time, while one
        // stored at step 40 is still 11 seconds short of it.
        if (step % 50 == 49)
            store_->cleanup_token_pool(NOW + step + TOKEN_EXPIRATION_SECONDS - 20);
    }
    int hits = 0;
    for (const QString& key : keys) {
        const TokenRecord expected = test::find_by_full_scan(store_->all_tokens_pool(), key);
        // Called directly rather than through a search, so the rules for typed keys filter nothing
        // out, and a miss is compared as an empty record.
        QCOMPARE(ContractSearch::find_in_pool(*store_, key), expected);
        hits += expected ? 1 : 0;
    }
    // Guards against an empty proof: if nothing were found, or everything, one side of the
    // comparison would never have been tried.
    QVERIFY(hits > 100 && hits < keys.size());
}

QTEST_MAIN(TestContractSearch)
#include "tst_contract_search.moc"
