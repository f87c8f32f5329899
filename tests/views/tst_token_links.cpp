#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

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
    const QString encoded_path = url.path(QUrl::FullyEncoded);
    const QString prefix_path = prefix.path(QUrl::FullyEncoded);
    QVERIFY(encoded_path.startsWith(prefix_path));
    const QString segment = encoded_path.mid(prefix_path.size());
    QVERIFY2(!segment.contains(QLatin1Char('/')), qPrintable(segment));
    QCOMPARE(QUrl::fromPercentEncoding(segment.toLatin1()), address);
}

void TestTokenLinks::open_link_opens_page_of_address()
{
    UrlCatcher catcher;
    open_binance_link(
        record_from(R"({"contractAddress": "0xAbCdEf1234567890abcdef1234567890ABCDEF12",
                                      "name": "Doge"})"));
    QCOMPARE(catcher.urls.size(), 1);
    QCOMPARE(catcher.urls.front().toString(QUrl::FullyEncoded), PREFIX + ADDRESS);
}

void TestTokenLinks::open_link_without_usable_address_data()
{
    QTest::addColumn<QString>("record");
    QTest::newRow("absent") << QStringLiteral(R"({"name": "x"})");
    QTest::newRow("null") << QStringLiteral(R"({"contractAddress": null})");
    QTest::newRow("empty") << QStringLiteral(R"({"contractAddress": ""})");
    QTest::newRow("false") << QStringLiteral(R"({"contractAddress": false})");
    QTest::newRow("number, not a text") << QStringLiteral(R"({"contractAddress": 12})");
    QTest::newRow("array, not a text") << QStringLiteral(R"({"contractAddress": ["0xabc"]})");
}

void TestTokenLinks::open_link_without_usable_address()
{
    QFETCH(QString, record);
    UrlCatcher catcher;
    open_binance_link(record_from(record.toUtf8().constData()));
    open_binance_link(nullptr);
    QCOMPARE(catcher.urls.size(), 0);
}

void TestTokenLinks::copy_puts_full_text_and_confirms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("full address") << ADDRESS << QStringLiteral("合约地址已复制: 0xAbCd...EF12");
    QTest::newRow("3 characters on both sides")
        << QStringLiteral("abc") << QStringLiteral("合约地址已复制: abc...abc");
    QTest::newRow("5 characters overlap")
        << QStringLiteral("abcde") << QStringLiteral("合约地址已复制: abcde...bcde");
    QTest::newRow("empty") << QString() << QStringLiteral("合约地址已复制: ...");
    // Head and tail count characters, not UTF-16 units.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    QTest::newRow("non-BMP characters")
        << emoji + QStringLiteral("0x123...890") + emoji
        << QStringLiteral("合约地址已复制: ") + emoji + QStringLiteral("0x123...890") + emoji;
}

void TestTokenLinks::copy_puts_full_text_and_confirms()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    RecordingStatusSink status;
    copy_to_clipboard(text, status.request());
    QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Clipboard), text);
    QCOMPARE(status.messages, (QList<StatusMessage> { { message, 2000 } }));
}

QTEST_MAIN(TestTokenLinks)
#include "tst_token_links.moc"
