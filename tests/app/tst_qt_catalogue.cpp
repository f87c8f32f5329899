// Qt's own texts in the window's language: the application object loads Qt's
// Chinese catalogue, so a line edit's standard menu reads Chinese.

#include "monitor_application.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <memory>

class TestQtCatalogue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void line_edit_menu_reads_chinese_data();
    void line_edit_menu_reads_chinese();
};

void TestQtCatalogue::line_edit_menu_reads_chinese_data()
{
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("chinese");
    QTest::newRow("undo") << QStringLiteral("&Undo") << QStringLiteral("撤消");
    QTest::newRow("cut") << QStringLiteral("Cu&t") << QStringLiteral("剪切");
    QTest::newRow("copy") << QStringLiteral("&Copy") << QStringLiteral("复制");
    QTest::newRow("paste") << QStringLiteral("&Paste") << QStringLiteral("粘贴");
    QTest::newRow("select all") << QStringLiteral("Select All") << QStringLiteral("全选");
}

void TestQtCatalogue::line_edit_menu_reads_chinese()
{
    QFETCH(QString, english);
    QFETCH(QString, chinese);

    QLineEdit edit;
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts.append(action->text());

    bool found = false;
    for (const QString& text : texts)
        found = found || text.startsWith(chinese);
    QVERIFY2(found, qPrintable(texts.join(QLatin1Char('|'))));
    QVERIFY2(!texts.contains(english), qPrintable(texts.join(QLatin1Char('|'))));
}

int main(int argc, char** argv)
{
    monitor::MonitorApplication app(argc, argv);
    TestQtCatalogue test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_qt_catalogue.moc"
