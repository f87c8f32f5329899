// The detail window, offscreen, over a store fed by a fixture: its texts and
// links, the breakdown, the charts against the history, the live update and
// the token that leaves the pool while the window is open.

#include <QApplication>
#include <QChartView>
#include <QClipboard>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimeZone>

#include <fstream>
#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

#include "tokens/clock.h"
#include "tokens/token_store.h"
#include "tokens/tracked_tokens.h"
#include "views/app_theme.h"
#include "views/recording_status_sink.h"
#include "views/table_cells.h"
#include "views/token_detail_charts.h"
#include "views/token_detail_links.h"
#include "views/token_detail_marks.h"
#include "views/token_detail_text.h"
#include "views/token_detail_window.h"
#include "views/token_links.h"
#include "views/url_catcher.h"

using namespace monitor;
using nlohmann::json;

namespace {

constexpr double T0 = 1'700'000'000.0;
const std::string ADDRESS = "0x1234567890abcdef1234567890abcdef12345678";

json load_fixture(const char* name)
{
    const std::string path = std::string(MONITOR_TEST_DATA_DIR) + "/fixtures/detail/" + name;
    std::ifstream file(path);
    if (!file)
        throw std::runtime_error("missing fixture " + path);
    return json::parse(file);
}

// A store holding the fixture's token, and a window opened on it.
struct OpenDetail {
    json fixture = load_fixture("moon_cat.json");
    ManualClock clock { T0 };
    test::RecordingStatusSink status;
    TokenStore store;
    std::unique_ptr<TokenDetailWindow> window;

    explicit OpenDetail(const json& patch = json::object())
    {
        json token = fixture["announce"];
        token.update(patch);
        store.handle_new_tokens(json::array({ token }), clock.now());
        open(store.all_tokens_pool().at(ADDRESS));
    }

    void open(const TokenRecord& token)
    {
        // As the window's wiring opens it: the token's history watched.
        HistoryWatch watch = watch_pooled_token(
            store, whole_field_text(*token, CONTRACT_ADDRESS_KEY).toStdString(), clock.now());
        window = std::make_unique<TokenDetailWindow>(store, token, std::move(watch), clock);
        status.listen(*window);
    }

    void apply_update(std::size_t index)
    {
        clock.advance(1);
        store.handle_update_tokens(json::array({ fixture["updates"][index][0] }), clock.now());
    }

    QList<QPointF> points(SampleField field) const { return window->charts()->points(field); }
    QList<double> values(SampleField field) const
    {
        QList<double> ys;
        for (const QPointF& point : points(field))
            ys.append(point.y());
        return ys;
    }
    QLineSeries* price_series() const
    {
        return qobject_cast<QLineSeries*>(window->charts()->views()[0]->chart()->series()[0]);
    }
};

QStringList texts(std::initializer_list<const char*> utf8)
{
    QStringList list;
    for (const char* text : utf8)
        list.append(QString::fromUtf8(text));
    return list;
}

QStringList row_texts(const QTableWidget& table, int row)
{
    QStringList texts;
    for (int column = 0; column < table.columnCount(); ++column)
        texts.append(table.item(row, column) ? table.item(row, column)->text() : QString());
    return texts;
}

}  // namespace

class TestTokenDetailWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each field as received, a share also in percent, the raw value in its
    // tool tip; a field the record lacks has no row.
    void the_risk_marks_section_shows_each_field()
    {
        OpenDetail open(json { { "devPosition", 2 }, { "bundlerHoldingPercent", 1.5 },
            { "tagDevWashTrading", true }, { "taxRate", "0.05" }, { "protocol", "<b>x</b>" } });
        TokenDetailMarks& marks = *open.window->marks();
        QCOMPARE(marks.marks_label()->text(),
            QStringLiteral("开发者已清仓 刷量 捆绑 150% 税 5% 平台 <b>x</b>"));
        QCOMPARE(marks.marks_label()->textFormat(), Qt::PlainText);
        const QTableWidget& fields = *marks.fields_table();
        QCOMPARE(fields.rowCount(), 5);
        QCOMPARE(row_texts(fields, 0), texts({ "开发者状态", "2" }));
        // Out of range: shown as received, never clamped.
        QCOMPARE(row_texts(fields, 1), texts({ "捆绑", "1.5 (150%)" }));
        QCOMPARE(row_texts(fields, 2), texts({ "开发者刷量", "true" }));
        // A text stays a text: the percent is for numbers only.
        QCOMPARE(row_texts(fields, 3), texts({ "税率", "0.05" }));
        QCOMPARE(fields.item(3, 1)->toolTip(), QStringLiteral("taxRate: \"0.05\""));
        QCOMPARE(row_texts(fields, 4), texts({ "平台", "<b>x</b>" }));
        QVERIFY(fields.item(4, 1)->toolTip().contains(QStringLiteral("&lt;b&gt;")));
    }

    void a_token_without_marks_says_none()
    {
        OpenDetail open;
        QCOMPARE(open.window->marks()->marks_label()->text(), QStringLiteral("无"));
    }

    void header_texts();
    void title_is_one_clean_line_data();
    void title_is_one_clean_line();
    void age_texts_data();
    void age_texts();
    void social_links_data();
    void social_links();
    void page_bscscan_and_copy();
    void x_link_shows_the_account_data();
    void x_link_shows_the_account();
    void a_link_that_cannot_be_opened_says_so_data();
    void a_link_that_cannot_be_opened_says_so();
    void size_does_not_depend_on_the_record_data();
    void size_does_not_depend_on_the_record();
    void breakdown_of_a_passed_score();
    void breakdown_of_a_gated_score();
    void breakdown_that_cannot_be_read();
    void chart_points_equal_the_history();
    void chart_axes_read_like_the_tables();
    void charts_take_the_dark_theme_keeping_their_colours();
    void chart_times_read_as_utc8();
    void follows_the_store_and_redraws_only_on_a_new_sample();
    void a_token_that_leaves_the_pool_keeps_its_last_data();
    void a_token_not_in_the_pool_opens_as_gone();
    void the_window_watches_its_history_while_open();
};

void TestTokenDetailWindow::header_texts()
{
    OpenDetail detail;
    TokenDetailWindow& window = *detail.window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Moon Cat (MCAT) · 代币详情"));
    QCOMPARE(window.name_label()->text(), QStringLiteral("Moon Cat"));
    QCOMPARE(window.symbol_label()->text(), QStringLiteral("MCAT"));
    QCOMPARE(window.address_label()->text(), QString::fromStdString(ADDRESS));
    QCOMPARE(window.age_label()->text(), QStringLiteral("3 分 12 秒"));
    QCOMPARE(window.score_label()->text(), QStringLiteral("潜力分 87.5"));
    QVERIFY(!window.left_the_pool());

    detail.clock.advance(10);
    window.follow_store();
    QCOMPARE(window.age_label()->text(), QStringLiteral("3 分 22 秒"));

    for (const QLabel* label : window.findChildren<QLabel*>())
        QCOMPARE(label->textFormat(), Qt::PlainText);
}

void TestTokenDetailWindow::title_is_one_clean_line_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");

    QTest::newRow("markup stays text")
        << "<b>Moon</b>" << QStringLiteral("<b>Moon</b> (MCAT) · 代币详情");
    QTest::newRow("line breaks and tabs")
        << "Moon\nCat\r\t!" << QStringLiteral("MoonCat! (MCAT) · 代币详情");
    QTest::newRow("bidirectional overrides") << QString::fromUtf8("\u202eMoon\u2066Cat\u2069\u200f")
                                             << QStringLiteral("MoonCat (MCAT) · 代币详情");
    QTest::newRow("line separator")
        << QString::fromUtf8("Moon\u2028Cat") << QStringLiteral("MoonCat (MCAT) · 代币详情");
    QTest::newRow("emoji kept") << QString::fromUtf8("🚀 Moon")
                                << QString::fromUtf8("🚀 Moon (MCAT) · 代币详情");
    QTest::newRow("cut to 64") << QString(70,
        QLatin1Char('m')) << QString(63, QLatin1Char('m')) + QStringLiteral("… (MCAT) · 代币详情");
}

void TestTokenDetailWindow::title_is_one_clean_line()
{
    QFETCH(QString, name);
    OpenDetail detail(json::object({ { "name", name.toStdString() } }));
    QTEST(detail.window->windowTitle(), "title");
    QVERIFY(!detail.window->name_label()->text().contains(QLatin1Char('\n')));
}

void TestTokenDetailWindow::age_texts_data()
{
    QTest::addColumn<qint64>("age_ms");
    QTest::addColumn<QString>("text");

    QTest::newRow("seconds") << qint64(12'400) << QStringLiteral("12 秒");
    QTest::newRow("minutes") << qint64(192'000) << QStringLiteral("3 分 12 秒");
    QTest::newRow("hours") << qint64((2 * 3600 + 3 * 60 + 12) * 1000LL)
                           << QStringLiteral("2 时 3 分 12 秒");
    QTest::newRow("days") << qint64((4 * 86400 + 2 * 3600 + 3 * 60 + 12) * 1000LL)
                          << QStringLiteral("4 天 2 时 3 分");
    QTest::newRow("just made") << qint64(0) << QStringLiteral("0 秒");
    QTest::newRow("ahead of the clock") << qint64(-5'000) << QStringLiteral("0 秒");
}

void TestTokenDetailWindow::age_texts()
{
    QFETCH(qint64, age_ms);
    const auto created = static_cast<std::int64_t>(T0 * 1000) - age_ms;
    QTEST(detail_age_text(created, T0), "text");
}

void TestTokenDetailWindow::social_links_data()
{
    QTest::addColumn<QString>("website");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("opened");  // empty: shown as text, opens nothing

    QTest::newRow("https") << "https://mooncat.fun/home"
                           << "mooncat.fun"
                           << "https://mooncat.fun/home";
    QTest::newRow("http, upper-case scheme") << "HTTP://Moon.Fun"
                                             << "moon.fun"
                                             << "http://moon.fun";
    QTest::newRow("javascript") << "javascript:alert(1)"
                                << "javascript:alert(1)"
                                << "";
    QTest::newRow("file") << "file:///etc/passwd"
                          << "file:///etc/passwd"
                          << "";
    QTest::newRow("ftp") << "ftp://mooncat.fun/x"
                         << "ftp://mooncat.fun/x"
                         << "";
    QTest::newRow("no scheme") << "mooncat.fun"
                               << "mooncat.fun"
                               << "";
    QTest::newRow("none") << ""
                          << "无"
                          << "";
    // A host of other scripts shows as the punycode it is.
    QTest::newRow("Cyrillic look-alike host")
        << QStringLiteral("https://b\u0456nance.com/x") << "xn--bnance-pvf.com"
        << "https://xn--bnance-pvf.com/x";
    QTest::newRow("accented host")
        << QStringLiteral("https://m\u00FCnchen.de") << "xn--mnchen-3ya.de"
        << "https://xn--mnchen-3ya.de";
    QTest::newRow("public address") << "http://8.8.8.8/"
                                    << "8.8.8.8"
                                    << "http://8.8.8.8/";
    QTest::newRow("just past the private 172.16/12") << "http://172.32.0.1/"
                                                     << "172.32.0.1"
                                                     << "http://172.32.0.1/";
    // The trader's own machine and network: shown, never opened.
    QTest::newRow("loopback service") << "http://127.0.0.1:631/admin"
                                      << "http://127.0.0.1:631/admin"
                                      << "";
    QTest::newRow("loopback, elsewhere in 127/8") << "https://127.8.9.10/"
                                                  << "https://127.8.9.10/"
                                                  << "";
    QTest::newRow("localhost") << "http://LocalHost:8080/"
                               << "http://LocalHost:8080/"
                               << "";
    QTest::newRow("a name under localhost") << "http://api.localhost/"
                                            << "http://api.localhost/"
                                            << "";
    QTest::newRow("private 10/8") << "http://10.1.2.3/"
                                  << "http://10.1.2.3/"
                                  << "";
    QTest::newRow("private 172.16/12") << "http://172.31.255.255/"
                                       << "http://172.31.255.255/"
                                       << "";
    QTest::newRow("private 192.168/16") << "http://192.168.1.1/router"
                                        << "http://192.168.1.1/router"
                                        << "";
    QTest::newRow("link-local") << "http://169.254.1.1/"
                                << "http://169.254.1.1/"
                                << "";
    QTest::newRow("unspecified") << "http://0.0.0.0:8000/"
                                 << "http://0.0.0.0:8000/"
                                 << "";
    QTest::newRow("IPv6 loopback") << "http://[::1]:9000/"
                                   << "http://[::1]:9000/"
                                   << "";
    QTest::newRow("IPv6 link-local") << "http://[fe80::1]/"
                                     << "http://[fe80::1]/"
                                     << "";
    QTest::newRow("IPv6 unique local") << "http://[fd12:3456::1]/"
                                       << "http://[fd12:3456::1]/"
                                       << "";
    QTest::newRow("IPv4 loopback as IPv6") << "http://[::ffff:127.0.0.1]/"
                                           << "http://[::ffff:127.0.0.1]/"
                                           << "";
    QTest::newRow("loopback as one number") << "http://2130706433/"
                                            << "http://2130706433/"
                                            << "";
}

void TestTokenDetailWindow::social_links()
{
    QFETCH(QString, website);
    QFETCH(QString, shown);
    QFETCH(QString, opened);
    test::UrlCatcher catcher;
    OpenDetail detail(json::object({ { "socials", { { "website", website.toStdString() } } } }));

    QWidget* link = detail.window->website_link();
    auto* button = qobject_cast<QPushButton*>(link);
    if (opened.isEmpty()) {
        QVERIFY(!button);
        QCOMPARE(qobject_cast<QLabel*>(link)->text(), shown);
    } else {
        QVERIFY(button);
        QCOMPARE(button->text(), shown);
        QVERIFY(catcher.urls.isEmpty());  // only on click
        button->click();
        QCOMPARE(catcher.urls, QList<QUrl> { QUrl(opened) });
    }
    // The fixture's X link is not touched by the patch: no twitter key left.
    QCOMPARE(qobject_cast<QLabel*>(detail.window->twitter_link())->text(), QStringLiteral("无"));
}

void TestTokenDetailWindow::page_bscscan_and_copy()
{
    test::UrlCatcher catcher;
    OpenDetail detail;
    const QString address = QString::fromStdString(ADDRESS);
    detail.window->page_button()->click();
    detail.window->bscscan_button()->click();
    QCOMPARE(catcher.urls,
        (QList<QUrl> { token_page_url(address),
            QUrl(QStringLiteral("https://bscscan.com/token/") + address) }));
    QCOMPARE(bscscan_token_url(QStringLiteral("0xab/../?q#f")).toString(QUrl::FullyEncoded),
        QStringLiteral("https://bscscan.com/token/0xab%2F..%2F%3Fq%23f"));

    detail.window->copy_button()->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), address);
    QCOMPARE(detail.status.messages.size(), 1);
    QCOMPARE(detail.status.messages[0].text, QStringLiteral("合约地址已复制: 0x1234...5678"));
    // The window's own line confirms it too: the main one may be behind.
    QCOMPARE(detail.window->status_line()->text(), QStringLiteral("合约地址已复制: 0x1234...5678"));
}

void TestTokenDetailWindow::x_link_shows_the_account_data()
{
    QTest::addColumn<QString>("twitter");
    QTest::addColumn<QString>("shown");

    QTest::newRow("account") << "https://x.com/mooncat"
                             << "x.com/mooncat";
    QTest::newRow("trailing slash") << "https://x.com/mooncat/"
                                    << "x.com/mooncat";
    QTest::newRow("a post") << "https://x.com/moon/status/1"
                            << "x.com/moon/status/1";
    QTest::newRow("no account") << "https://x.com"
                                << "x.com";
    QTest::newRow("query left out") << "https://x.com/mooncat?s=20"
                                    << "x.com/mooncat";
}

// The account is what a trader checks; the host alone hides it. The website
// keeps showing its host.
void TestTokenDetailWindow::x_link_shows_the_account()
{
    QFETCH(QString, twitter);
    QFETCH(QString, shown);
    test::UrlCatcher catcher;
    OpenDetail detail(json::object({ { "socials",
        { { "website", "https://mooncat.fun/home" }, { "twitter", twitter.toStdString() } } } }));
    auto* button = qobject_cast<QPushButton*>(detail.window->twitter_link());
    QVERIFY(button);
    QCOMPARE(button->text(), shown);
    QCOMPARE(qobject_cast<QPushButton*>(detail.window->website_link())->text(),
        QStringLiteral("mooncat.fun"));
    button->click();
    QCOMPARE(catcher.urls, QList<QUrl> { QUrl(twitter) });
}

void TestTokenDetailWindow::a_link_that_cannot_be_opened_says_so_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("token page") << "page";
    QTest::newRow("BscScan") << "bscscan";
    QTest::newRow("website") << "website";
    QTest::newRow("X") << "twitter";
}

// No browser takes the link (the offscreen desktop has none): the window's
// own status line says so, and the main one is asked to.
void TestTokenDetailWindow::a_link_that_cannot_be_opened_says_so()
{
    QFETCH(QString, link);
    OpenDetail detail;
    TokenDetailWindow& window = *detail.window;
    QSignalSpy asked(&window, &TokenDetailWindow::status_text_requested);
    QWidget* clicked = link == QStringLiteral("page") ? window.page_button()
        : link == QStringLiteral("bscscan")           ? window.bscscan_button()
        : link == QStringLiteral("website")           ? window.website_link()
                                                      : window.twitter_link();
    auto* button = qobject_cast<QPushButton*>(clicked);
    QVERIFY(button);
    button->click();
    QVERIFY2(window.status_line()->text().startsWith(QStringLiteral("无法打开链接: ")),
        qPrintable(window.status_line()->text()));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0][0].toString(), window.status_line()->text());
}

void TestTokenDetailWindow::size_does_not_depend_on_the_record_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    const QString wide(64, QChar(0xFF37));
    QTest::newRow("4 KB address") << "contractAddress"
                                  << QStringLiteral("0x") + QString(4094, QLatin1Char('a'));
    QTest::newRow("64 wide letters in the name") << "name" << wide;
    QTest::newRow("64 wide letters in the symbol") << "symbol" << wide;
    QTest::newRow("a mark flood in the name")
        << "name" << QStringLiteral("Z") + QString(60000, QChar(0x0489));
    QTest::newRow("a long website")
        << "website"
        << QStringLiteral("https://") + QString(60, QChar(0x5B57)) + QStringLiteral(".com/");
    QTest::newRow("a long website text") << "website" << QString(200, QLatin1Char('W'));
}

// Every header text keeps a fixed width, elided, with the whole (cleaned)
// text in its tool tip: the window's least size is the same for any token.
void TestTokenDetailWindow::size_does_not_depend_on_the_record()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    OpenDetail ordinary;
    const QSize ordinary_minimum = ordinary.window->minimumSizeHint();

    json token = ordinary.fixture["announce"];
    if (key == QLatin1String("website"))
        token["socials"] = { { "website", value.toStdString() } };
    else
        token[key.toStdString()] = value.toStdString();
    ManualClock clock { T0 };
    test::RecordingStatusSink status;
    TokenStore store;
    store.handle_new_tokens(json::array({ token }), clock.now());
    const std::string address = token["contractAddress"].get<std::string>();
    TokenDetailWindow window(store, store.all_tokens_pool().at(address),
        watch_pooled_token(store, address, clock.now()), clock);
    status.listen(window);
    QCOMPARE(window.minimumSizeHint(), ordinary_minimum);

    QLabel* const labels[] = { window.name_label(), window.symbol_label(), window.address_label() };
    for (QLabel* label : labels) {
        QCOMPARE(label->minimumWidth(), label->maximumWidth());
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(),
            qPrintable(label->text()));
        QVERIFY(label->text().size() <= 200);
    }
    QWidget* link = window.website_link();
    QCOMPARE(link->minimumWidth(), link->maximumWidth());
    if (key == QLatin1String("contractAddress")) {
        QVERIFY(window.address_label()->text().contains(QStringLiteral("…")));
        // Shown, never copied: it is no contract address.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        window.copy_button()->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QCOMPARE(status.messages.back().text, QStringLiteral("合约地址格式无效，未复制"));
    }
    if (key == QLatin1String("name") || key == QLatin1String("symbol")) {
        QLabel* label = key == QLatin1String("name") ? window.name_label() : window.symbol_label();
        QVERIFY(label->text() != value);
        // Elided to its width, the wide text is whole in the tool tip.
        if (value.startsWith(QChar(0xFF37)))
            QCOMPARE(label->toolTip(), value);
    }
}

void TestTokenDetailWindow::breakdown_of_a_passed_score()
{
    OpenDetail detail;
    const QTableWidget& table = *detail.window->breakdown_table();
    QCOMPARE(table.rowCount(), 6);
    QCOMPARE(row_texts(table, 0), (texts({ "门槛", "", "通过" })));
    QCOMPARE(row_texts(table, 1), (texts({ "社区", "35", "持有人 600，社媒 +5" })));
    QCOMPARE(row_texts(table, 2), (texts({ "市值", "12", "市值 500.00K" })));
    QCOMPARE(row_texts(table, 3), (texts({ "活跃", "10.5", "成交 5000，买/卖 30.0，×1.5" })));
    QCOMPARE(row_texts(table, 4), (texts({ "安全", "30", "前十 10.00%，内部 0.00%，狙击 0.00%" })));
    QCOMPARE(row_texts(table, 5), (texts({ "合计", "87.5", "" })));
}

void TestTokenDetailWindow::breakdown_of_a_gated_score()
{
    OpenDetail detail(json::object({ { "exclusive", 0 } }));
    const QTableWidget& table = *detail.window->breakdown_table();
    QCOMPARE(table.rowCount(), 2);
    QCOMPARE(row_texts(table, 0), (texts({ "门槛", "", "非独家" })));
    QCOMPARE(row_texts(table, 1), (texts({ "合计", "0", "" })));
    QCOMPARE(detail.window->score_label()->text(), QStringLiteral("潜力分 0"));
}

void TestTokenDetailWindow::breakdown_that_cannot_be_read()
{
    OpenDetail detail(json::object({ { "marketCap", nullptr } }));
    const QTableWidget& table = *detail.window->breakdown_table();
    QCOMPARE(table.rowCount(), 1);
    QCOMPARE(table.item(0, TokenDetailWindow::BREAKDOWN_PART)->text(), QStringLiteral("门槛"));
    QVERIFY(table.item(0, TokenDetailWindow::BREAKDOWN_INPUTS)
                ->text()
                .startsWith(QStringLiteral("无法读取：")));
    // Its score chart has no point: the score could not be computed.
    QVERIFY(detail.points(SampleField::score).isEmpty());
}

// Price 0.0001 to 0.0002, market cap flat at 500K, holders 600 to 650.
void TestTokenDetailWindow::chart_axes_read_like_the_tables()
{
    OpenDetail detail;
    for (std::size_t update = 0; update < 3; ++update)
        detail.apply_update(update);
    detail.window->follow_store();
    const TokenDetailCharts& charts = *detail.window->charts();
    QCOMPARE(
        charts.value_labels(0), texts({ "0.00005", "0.00010", "0.00015", "0.00020", "0.00025" }));
    // Market cap 500K beside a liquidity of 5,000.
    QCOMPARE(charts.value_labels(1), texts({ "0", "200K", "400K", "600K" }));
    QCOMPARE(charts.value_labels(2), texts({ "580", "600", "620", "640", "660" }));
    // Buys from none to 40: the axis starts at 0, never below.
    QCOMPARE(charts.value_labels(3).front(), QStringLiteral("0"));
}

void TestTokenDetailWindow::charts_take_the_dark_theme_keeping_their_colours()
{
    OpenDetail detail;
    detail.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(detail.window.get()));
    const std::vector<QChartView*>& views = detail.window->charts()->views();
    QList<QColor> colours;
    for (const QChartView* view : views) {
        QCOMPARE(view->chart()->theme(), QChart::ChartThemeLight);
        for (const QAbstractSeries* series : view->chart()->series())
            colours << static_cast<const QLineSeries*>(series)->pen().color();
    }
    // Market cap and liquidity share a chart in two colours.
    QVERIFY(colours[1] != colours[2]);

    set_dark_theme(true);
    // The palette's change reaches the widgets as posted events.
    QTRY_COMPARE(views.back()->chart()->theme(), QChart::ChartThemeDark);
    QList<QColor> dark_colours;
    for (const QChartView* view : views) {
        QCOMPARE(view->chart()->theme(), QChart::ChartThemeDark);
        for (const QAbstractSeries* series : view->chart()->series()) {
            dark_colours << static_cast<const QLineSeries*>(series)->pen().color();
            QCOMPARE(static_cast<const QLineSeries*>(series)->pen().width(), 1);
        }
    }
    QCOMPARE(dark_colours, colours);
    // A window opened while dark is dark from the start.
    OpenDetail second;
    QCOMPARE(second.window->charts()->views()[0]->chart()->theme(), QChart::ChartThemeDark);

    set_dark_theme(false);
    QTRY_COMPARE(views.back()->chart()->theme(), QChart::ChartThemeLight);
    for (const QChartView* view : views)
        QCOMPARE(view->chart()->theme(), QChart::ChartThemeLight);
}

void TestTokenDetailWindow::chart_points_equal_the_history()
{
    OpenDetail detail;
    for (std::size_t update = 0; update < 3; ++update)
        detail.apply_update(update);
    detail.window->follow_store();

    // The third update moves nothing charted: three samples.
    const auto& samples = detail.store.history().find(ADDRESS)->samples();
    QCOMPARE(samples.size(), std::size_t(3));
    QCOMPARE(detail.values(SampleField::price), (QList<double> { 0.0001, 0.0002, 0.00015 }));
    QCOMPARE(detail.values(SampleField::holders), (QList<double> { 600, 650, 650 }));
    QCOMPARE(detail.values(SampleField::buys), (QList<double> { 30, 30, 40 }));
    QCOMPARE(detail.values(SampleField::market_cap), (QList<double> { 500000, 500000, 500000 }));
    QCOMPARE(detail.values(SampleField::score), (QList<double> { 87.5, 87.5, 87.5 }));
    const QList<double> top10 = detail.values(SampleField::top10_share);
    QCOMPARE(top10.size(), 3);
    QCOMPARE(top10[0], double(0.1f) * 100);
    QCOMPARE(top10[1], double(0.12f) * 100);
    QCOMPARE(detail.values(SampleField::sniper_share).last(), double(0.03f) * 100);

    const QList<QPointF> prices = detail.points(SampleField::price);
    for (qsizetype i = 0; i < prices.size(); ++i)
        QCOMPARE(qint64(prices[i].x()), chart_time_ms(samples[std::size_t(i)].time));
    QCOMPARE(samples[0].time, T0);
    QCOMPARE(samples[2].time, T0 + 2);
}

void TestTokenDetailWindow::chart_times_read_as_utc8()
{
    // What the axis writes (local time of the shifted instant) is the
    // clock time at UTC+8 of the sample, whatever the machine's zone.
    const QTimeZone utc8(8 * 3600);
    for (const double seconds : { 0.0, T0, T0 + 0.999, 1'719'792'000.0 }) {
        const QDateTime shown = QDateTime::fromMSecsSinceEpoch(chart_time_ms(seconds));
        const QDateTime expected
            = QDateTime::fromMSecsSinceEpoch(qint64(std::floor(seconds * 1000)), utc8);
        QCOMPARE(shown.time(), expected.time());
        QCOMPARE(shown.date(), expected.date());
    }
}

void TestTokenDetailWindow::follows_the_store_and_redraws_only_on_a_new_sample()
{
    OpenDetail detail;
    QSignalSpy redraws(detail.price_series(), &QXYSeries::pointsReplaced);
    QCOMPARE(detail.points(SampleField::price).size(), 1);

    detail.apply_update(0);
    QCOMPARE(detail.points(SampleField::price).size(), 1);  // until the refresh
    detail.window->follow_store();
    QCOMPARE(detail.points(SampleField::price).size(), 2);
    QCOMPARE(redraws.size(), 1);
    QCOMPARE(detail.window->breakdown_table()->item(1, 2)->text(),
        QStringLiteral("持有人 650，社媒 +5"));

    detail.apply_update(2);  // nothing charted moves
    detail.window->follow_store();
    detail.window->follow_store();
    QCOMPARE(redraws.size(), 1);
}

void TestTokenDetailWindow::a_token_that_leaves_the_pool_keeps_its_last_data()
{
    OpenDetail detail(json::object({ { "progress", 1 } }));
    detail.apply_update(0);
    detail.window->follow_store();
    QVERIFY(!detail.window->gone_label()->isVisibleTo(detail.window.get()));

    detail.clock.advance(1801);
    QCOMPARE(detail.store.cleanup_token_pool(detail.clock.now()), std::size_t(1));
    detail.window->follow_store();
    QVERIFY(detail.window->left_the_pool());
    QVERIFY(detail.window->gone_label()->isVisibleTo(detail.window.get()));
    QCOMPARE(detail.window->gone_label()->text(), QStringLiteral("已不在内存中"));
    QCOMPARE(detail.values(SampleField::price), (QList<double> { 0.0001, 0.0002 }));
    QCOMPARE(detail.window->name_label()->text(), QStringLiteral("Moon Cat"));

    // Its comeback is a new token: this window does not follow it.
    detail.store.handle_update_tokens(
        json::array({ detail.fixture["updates"][1][0] }), detail.clock.now());
    detail.window->follow_store();
    QVERIFY(detail.window->left_the_pool());
    QCOMPARE(detail.points(SampleField::price).size(), 2);
}

void TestTokenDetailWindow::a_token_not_in_the_pool_opens_as_gone()
{
    OpenDetail detail;
    json other = detail.fixture["announce"];
    other["contractAddress"] = "0xfeed";
    other["name"] = "Gone Dog";
    detail.open(make_token_record(other));
    QVERIFY(detail.window->left_the_pool());
    QVERIFY(detail.window->gone_label()->isVisibleTo(detail.window.get()));
    QCOMPARE(detail.window->name_label()->text(), QStringLiteral("Gone Dog"));
    QCOMPARE(detail.window->breakdown_table()->rowCount(), 6);
    QVERIFY(detail.points(SampleField::price).isEmpty());
    QVERIFY(!detail.store.history().tracks("0xfeed"));
}

void TestTokenDetailWindow::the_window_watches_its_history_while_open()
{
    OpenDetail detail;
    const auto series = detail.store.history().find(ADDRESS);
    QVERIFY(series && series->watched());
    detail.window.reset();
    QVERIFY(!series->watched());
}

QTEST_MAIN(TestTokenDetailWindow)
#include "tst_token_detail_window.moc"
