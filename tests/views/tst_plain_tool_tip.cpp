// Tool tips of the tables show their text as written, also a text that Qt
// would take for rich text, and keep their line breaks and spaces.

#include <QTableWidget>
#include <QTextDocument>
#include <QtTest>

#include "views/kept_cells.h"
#include "views/plain_tool_tip.h"

using namespace monitor;

namespace {

// What a tool tip shows: Qt renders a text that looks like rich text as rich
// text, any other as it is.
QString rendered(const QString& tool_tip)
{
    if (!Qt::mightBeRichText(tool_tip))
        return tool_tip;
    QTextDocument document;
    document.setHtml(tool_tip);
    return document.toPlainText().replace(QChar::Nbsp, QLatin1Char(' '));
}

}  // namespace

class PlainToolTipTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shows_the_text_as_written_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("bold") << QStringLiteral("<b>0xBAD</b>");
        QTest::newRow("image") << QStringLiteral(
            "<img src=\"x\" width=\"20000\" height=\"20000\">");
        QTest::newRow("link") << QStringLiteral("<a href=\"x\">Dog</a> & more");
        QTest::newRow("markup over two lines, spaces kept")
            << QStringLiteral("<i>82.5</i> =  社区 30\n从未得过正分");
        QTest::newRow("entity") << QStringLiteral("<b>&lt;</b> &amp;");
        QTest::newRow("plain text with a line break")
            << QStringLiteral("82.5 = 社区 30（持有人 600）\n从未得过正分");
    }

    void shows_the_text_as_written()
    {
        QFETCH(QString, text);
        QCOMPARE(rendered(plain_tool_tip(text)), text);
    }

    // Plain text is handed on as it is, so the score's tool tips look as before.
    void plain_text_is_unchanged()
    {
        const QString text = QStringLiteral("0 = 未评分：非独家");
        QCOMPARE(plain_tool_tip(text), text);
    }

    void table_items_take_the_plain_tool_tip_data() { shows_the_text_as_written_data(); }

    void table_items_take_the_plain_tool_tip()
    {
        QFETCH(QString, text);
        QTableWidget table(1, 1);
        KeptCells cells(table);
        cells.set_row_count(1);
        CellLook look;
        look.text = QStringLiteral("50");
        look.tool_tip = text;
        cells.show(0, 0, look);
        QCOMPARE(rendered(table.item(0, 0)->toolTip()), text);
        look.tool_tip = text + QStringLiteral("<br>");  // a changed tip is set again
        cells.show(0, 0, look);
        QCOMPARE(rendered(table.item(0, 0)->toolTip()), look.tool_tip);
    }
};

QTEST_MAIN(PlainToolTipTest)
#include "tst_plain_tool_tip.moc"
