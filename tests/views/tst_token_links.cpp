#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <algorithm>
#include <memory>

#include "build_settings.h"
#include "views/recording_status_sink.h"
#include "views/token_links.h"
#include "views/url_catcher.h"

using namespace monitor;
using monitor::test::RecordingStatusSink;
using monitor::test::StatusMessage;
using monitor::test::UrlCatcher;

namespace {

const QString PREFIX = QString::fromUtf8(build_settings::TOKEN_PAGE_URL_PREFIX);
// Upper and lower case are mixed on purpose, so that any case folding on the way would fail the
// comparisons.
const QString ADDRESS = QStringLiteral("0xAbCdEf1234567890abcdef1234567890ABCDEF12");

TokenRecord record_from(const char* json_text)
{
    return std::make_shared<monitor::CompactRecord>(nlohmann::json::parse(json_text));
}

}  // namespace

class TestTokenLinks : public QObject {
    Q_OBJECT

private slots:
    void page_url_is_prefix_and_address();
    void hostile_address_stays_one_path_segment_data();
    void hostile_address_stays_one_path_segment();
    void open_link_opens_page_of_address();
    void open_link_without_usable_address_data();
    void open_link_without_usable_address();
    void copy_puts_full_text_and_confirms_data();
    void copy_puts_full_text_and_confirms();
    void address_form_at_its_boundaries_data();
    void address_form_at_its_boundaries();
};

void TestTokenLinks::page_url_is_prefix_and_address()
{
    const QUrl url = token_page_url(ADDRESS);
    QVERIFY(url.isValid());
    // The letter case of the address as received, no separator, no change.
    QCOMPARE(url.toString(QUrl::FullyEncoded), PREFIX + ADDRESS);
    QCOMPARE(url.toString(), PREFIX + ADDRESS);
}

void TestTokenLinks::hostile_address_stays_one_path_segment_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("path climb") << QStringLiteral("../../../account/withdraw");
    QTest::newRow("query") << QStringLiteral("0xabc?redirect=https://evil.example");
    QTest::newRow("fragment") << QStringLiteral("0xabc#login");
    QTest::newRow("scheme-relative") << QStringLiteral("//evil.example/x");
    // The percent sign must itself be encoded; left as it is, "%2F" would decode to a slash that
    // the address never had.
    QTest::newRow("percent and space") << QStringLiteral("0x%2F..%2F a");
    QTest::newRow("non-ASCII") << QString::fromUtf8("0x\xE4\xB8\xAD/\xE6\x96\x87");
}

void TestTokenLinks::hostile_address_stays_one_path_segment()
{
    QFETCH(QString, address);
    const QUrl prefix(PREFIX);
    const QUrl url = token_page_url(address);
    QVERIFY(url.isValid());
    QCOMPARE(url.scheme(), prefix.scheme());
    QCOMPARE(url.host(), prefix.host());
    QVERIFY(!url.hasQuery());
    QVERIFY(!url.hasFragment());
    // Compared in encoded form, because a decoded path could not tell an escaped slash inside the
    // address from a real separator.
    const QString encoded_path = url.path(QUrl::FullyEncoded);
    const QString prefix_path = prefix.path(QUrl::FullyEncoded);
    QVERIFY(encoded_path.startsWith(prefix_path));
    const QString segment = encoded_path.mid(prefix_path.size());
    QVERIFY2(!segment.contains(QLatin1Char('/')), qPrintable(segment));
    // Decoding once must give back exactly the received text, so nothing was dropped or encoded
    // twice: "0xabc#login" has to travel as "0xabc%23login".
    QCOMPARE(QUrl::fromPercentEncoding(segment.toLatin1()), address);
}

void TestTokenLinks::open_link_opens_page_of_address()
{
    UrlCatcher catcher;
    RecordingStatusSink status;
    open_binance_link(
        record_from(R"({"contractAddress": "0xAbCdEf1234567890abcdef1234567890ABCDEF12",
                                      "name": "Doge"})"),
        status.request());
    QCOMPARE(catcher.urls.size(), 1);
    QCOMPARE(catcher.urls.front().toString(QUrl::FullyEncoded), PREFIX + ADDRESS);
    QVERIFY(status.messages.isEmpty());
}

void TestTokenLinks::open_link_without_usable_address_data()
{
    // A record without an address opens nothing quietly; one with a value
    // that is no contract address is refused in the status line.
    QTest::addColumn<QString>("record");
    QTest::addColumn<bool>("refused");
    QTest::newRow("absent") << QStringLiteral(R"({"name": "x"})") << false;
    QTest::newRow("null") << QStringLiteral(R"({"contractAddress": null})") << false;
    QTest::newRow("empty") << QStringLiteral(R"({"contractAddress": ""})") << false;
    QTest::newRow("false") << QStringLiteral(R"({"contractAddress": false})") << false;
    QTest::newRow("number, not a text") << QStringLiteral(R"({"contractAddress": 12})") << true;
    QTest::newRow("array, not a text")
        << QStringLiteral(R"({"contractAddress": ["0xabc"]})") << true;
    QTest::newRow("short text") << QStringLiteral(R"({"contractAddress": "0xabc"})") << true;
    QTest::newRow("a command inside")
        << QStringLiteral(R"({"contractAddress": "0x1234abcd1\ntouch /tmp/PWNED;\n 9876fedc123"})")
        << true;
}

void TestTokenLinks::open_link_without_usable_address()
{
    QFETCH(QString, record);
    QFETCH(bool, refused);
    UrlCatcher catcher;
    RecordingStatusSink status;
    open_binance_link(record_from(record.toUtf8().constData()), status.request());
    open_binance_link(nullptr, status.request());
    QCOMPARE(catcher.urls.size(), 0);
    const QList<StatusMessage> expected = refused
        ? QList<StatusMessage> { { QStringLiteral("合约地址格式无效，未复制"), 2000 } }
        : QList<StatusMessage> {};
    QCOMPARE(status.messages, expected);
}

void TestTokenLinks::copy_puts_full_text_and_confirms_data()
{
    // Only a contract address reaches the clipboard; any other text leaves
    // it as it was and is refused in the status line.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("message");
    const QString refused = QStringLiteral("合约地址格式无效，未复制");
    const QString before = QStringLiteral("before");
    QTest::newRow("full address") << ADDRESS << ADDRESS
                                  << QStringLiteral("合约地址已复制: 0xAbCd...EF12");
    QTest::newRow("3 characters") << QStringLiteral("abc") << before << refused;
    QTest::newRow("5 characters") << QStringLiteral("abcde") << before << refused;
    QTest::newRow("empty") << QString() << before << refused;
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    QTest::newRow("non-BMP characters")
        << emoji + QStringLiteral("0x123...890") + emoji << before << refused;
}

void TestTokenLinks::copy_puts_full_text_and_confirms()
{
    QFETCH(QString, text);
    QFETCH(QString, clipboard);
    QFETCH(QString, message);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    RecordingStatusSink status;
    copy_to_clipboard(text, status.request());
    QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Clipboard), clipboard);
    QCOMPARE(status.messages, (QList<StatusMessage> { { message, 2000 } }));
}

void TestTokenLinks::address_form_at_its_boundaries_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("address");
    const QString digits = QStringLiteral("1234567890abcdef1234567890ABCDEF12345678");
    QTest::newRow("0x and 40 digits of both cases") << QStringLiteral("0x") + digits << true;
    QTest::newRow("lower case") << QStringLiteral("0x") + digits.toLower() << true;
    QTest::newRow("upper case digits") << QStringLiteral("0x") + digits.toUpper() << true;
    QTest::newRow("41 characters") << QStringLiteral("0x") + digits.chopped(1) << false;
    QTest::newRow("43 characters") << QStringLiteral("0x") + digits + QStringLiteral("9") << false;
    QTest::newRow("capital X") << QStringLiteral("0X") + digits << false;
    QTest::newRow("no prefix, 42 digits") << QStringLiteral("00") + digits << false;
    QTest::newRow("a letter past f")
        << QStringLiteral("0x") + digits.chopped(1) + QStringLiteral("g") << false;
    QTest::newRow("a newline inside")
        << QStringLiteral("0x") + digits.left(20) + QStringLiteral("\n") + digits.mid(21) << false;
    QTest::newRow("a trailing newline")
        << QStringLiteral("0x") + digits + QStringLiteral("\n") << false;
    QTest::newRow("a leading space") << QStringLiteral(" 0x") + digits.chopped(1) << false;
    QTest::newRow("full-width digits")
        << QStringLiteral("0x") + digits.left(38) + QStringLiteral("\uFF11\uFF12") << false;
    QTest::newRow("an override inside")
        << QStringLiteral("0x") + digits.left(39) + QStringLiteral("\u202E") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestTokenLinks::address_form_at_its_boundaries()
{
    QFETCH(QString, text);
    QFETCH(bool, address);
    QCOMPARE(is_contract_address(text), address);

    // Copying, the page and BscScan follow the same rule.
    UrlCatcher catcher;
    RecordingStatusSink status;
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    copy_to_clipboard(text, status.request());
    QCOMPARE(QGuiApplication::clipboard()->text(), address ? text : QStringLiteral("before"));
    nlohmann::json record { { "contractAddress", text.toStdString() } };
    open_binance_link(std::make_shared<monitor::CompactRecord>(record), status.request());
    open_bscscan_link(text, status.request());
    QCOMPARE(catcher.urls.size(), address ? 2 : 0);
    if (address)
        QCOMPARE(
            catcher.urls.back().toString(), QStringLiteral("https://bscscan.com/token/") + text);
    const int refusals = int(std::count(status.messages.begin(), status.messages.end(),
        StatusMessage { QStringLiteral("合约地址格式无效，未复制"), 2000 }));
    // An empty address opens no page quietly, as a record without one does.
    const int expected_refusals = address ? 0 : (text.isEmpty() ? 2 : 3);
    QCOMPARE(refusals, expected_refusals);
}

QTEST_MAIN(TestTokenLinks)
#include "tst_token_links.moc"
