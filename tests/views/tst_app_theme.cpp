// 深色主题: one dark palette for the whole application, given back when
// switched off, and the ranking's highlight colours still readable on it:
// the pinned row's light yellow and the flash's green take dark text where
// the palette's light text would vanish, while the light palette keeps its
// looks exactly.

#include <QApplication>
#include <QImage>
#include <QTest>

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "scored_tokens.h"
#include "tokens/clock.h"
#include "tokens/token_store.h"
#include "views/address_cell.h"
#include "views/app_theme.h"
#include "views/colors.h"
#include "views/ranking_table.h"
#include "views/readable_text.h"

using namespace monitor;
using monitor::test::numbered_address;
using monitor::test::scored_token;
using nlohmann::json;

Q_DECLARE_METATYPE(std::optional<QColor>)

namespace {

constexpr double START = 1'700'000'000.0;

// How many pixels of `image` are nearly black.
int dark_pixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += qGray(image.pixel(x, y)) < 64 ? 1 : 0;
    }
    return count;
}

// A shown ranking: T1 pinned on top, T2 flashing below it.
struct ShownRanking {
    ManualClock clock { START };
    TokenStore store;
    RankingTable table { clock };

    ShownRanking()
    {
        store.handle_new_tokens(
            json::array({ scored_token(1, 11), scored_token(2, 51) }), clock.now());
        store.set_search_result_token(store.all_tokens_pool().at(numbered_address(1)));
        table.resize(1200, 300);
        table.show();
        table.refresh_right_table(store);
    }
    QImage cell_image(int row, int column)
    {
        const QRect cell = table.visualItemRect(table.item(row, column));
        return table.viewport()->grab(cell.adjusted(2, 2, -2, -2)).toImage();
    }
    QString address_style(int row) const
    {
        return table.cellWidget(row, RankingTable::COLUMN_ADDRESS)->styleSheet();
    }
};

}  // namespace

class AppThemeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { set_dark_theme(false); }

    void the_dark_palette_reaches_every_widget_and_goes_back()
    {
        const QPalette before = QApplication::palette();
        set_dark_theme(true);
        QCOMPARE(QApplication::palette().color(QPalette::Window),
            dark_palette().color(QPalette::Window));
        QWidget widget;
        QCOMPARE(widget.palette().color(QPalette::Base), dark_palette().color(QPalette::Base));
        QVERIFY(qGray(widget.palette().color(QPalette::Text).rgb())
            > qGray(widget.palette().color(QPalette::Base).rgb()));
        set_dark_theme(true);  // twice on: off still gives back the first palette
        set_dark_theme(false);
        QCOMPARE(QApplication::palette(), before);
        QCOMPARE(QWidget().palette().color(QPalette::Window), before.color(QPalette::Window));
    }

    void readable_text_on_data()
    {
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("under");
        QTest::addColumn<std::optional<QColor>>("expected");
        const QColor light_text(232, 232, 232);
        const QColor dark_base(30, 30, 32);
        const QColor black(Qt::black);
        QTest::newRow("black on the pinned yellow")
            << COLOR_SEARCH_HIGHLIGHT << black << QColor(Qt::white) << std::optional<QColor>();
        QTest::newRow("light text on the pinned yellow")
            << COLOR_SEARCH_HIGHLIGHT << light_text << dark_base << std::optional(black);
        QTest::newRow("light text on the flash, over a dark base")
            << COLOR_FLASH_GREEN << light_text << dark_base << std::optional<QColor>();
        QTest::newRow("light text on the flash made opaque")
            << QColor(COLOR_FLASH_GREEN.rgb()) << light_text << dark_base << std::optional(black);
        QTest::newRow("black text on a dark background")
            << dark_base << black << dark_base << std::optional(QColor(Qt::white));
    }

    void readable_text_on()
    {
        QFETCH(QColor, background);
        QFETCH(QColor, text);
        QFETCH(QColor, under);
        QFETCH(std::optional<QColor>, expected);
        QCOMPARE(monitor::readable_text_on(background, text, under), expected);
    }

    void the_highlights_stay_readable_on_the_dark_palette()
    {
        set_dark_theme(true);
        ShownRanking ranking;
        // The symbol's text on the pinned row is drawn dark on its light yellow.
        QVERIFY(dark_pixels(ranking.cell_image(0, RankingTable::COLUMN_SYMBOL)) > 5);
        QCOMPARE(ranking.address_style(0),
            QStringLiteral("QWidget { background-color: #ffffe0; color: #000000; }"));
        QCOMPARE(ranking.address_style(1),
            QStringLiteral("QWidget { background-color: #16c764; color: #000000; }"));
        // A colour a cell sets itself is kept: the name's link blue.
        QCOMPARE(ranking.table.item(0, RankingTable::COLUMN_NAME)->foreground().color(),
            COLOR_BLUE_LINK);

        // Back to light, the next refresh takes the usual styles again.
        set_dark_theme(false);
        ranking.table.refresh_right_table(ranking.store);
        QCOMPARE(
            ranking.address_style(0), QStringLiteral("QWidget { background-color: #ffffe0; }"));
        QCOMPARE(
            ranking.address_style(1), QStringLiteral("QWidget { background-color: #16c764; }"));
        QVERIFY(dark_pixels(ranking.cell_image(0, RankingTable::COLUMN_SYMBOL)) > 5);
    }
};

QTEST_MAIN(AppThemeTest)
#include "tst_app_theme.moc"
