// The search box and the keyboard: Ctrl+F reaches it from anywhere in the
// window, and Enter in it does not search (only the 查找 button does).

#include <memory>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "app/window_harness.h"
#include "scored_tokens.h"
#include "token_monitor.h"
#include "views/ranking_table.h"

using namespace monitor;
using json = nlohmann::json;

namespace {

// Sends real key presses and clicks to a shown window and reads the result from the search box,
// the status label, the table and the store. Each test first waits until the window is active,
// because a widget gets keyboard focus only in an active window. The stream is never started, so
// the one token used is handed over directly.
const std::string ADDRESS = "0xabcdef0123456789abcdef0123456789abcdef01";

// A shown, active window whose stream endpoint has no listener.
struct ShownWindow {
    std::unique_ptr<TokenMonitor> window;

    ShownWindow()
    {
        window = test::open_test_window();
        window->resize(1200, 600);
        window->show();
        window->activateWindow();
    }
    QLineEdit& search_input() const { return *window->search_input(); }
};

}  // namespace

class TestSearchKeys : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the slot ending in _data first, then its partner once for each row, here with a
    // fresh window each time.
    void ctrl_f_selects_the_search_box_data();
    void ctrl_f_selects_the_search_box();
    void enter_in_the_search_box_does_not_search_data();
    void enter_in_the_search_box_does_not_search();
};

void TestSearchKeys::ctrl_f_selects_the_search_box_data()
{
    // Rows name the widget by a word, because no window exists yet when they are built.
    QTest::addColumn<QString>("focused");
    QTest::newRow("ranking table") << QStringLiteral("ranking");
    QTest::newRow("clear button") << QStringLiteral("clear");
    QTest::newRow("window itself") << QStringLiteral("window");
    QTest::newRow("search box, cursor inside") << QStringLiteral("search");
}

void TestSearchKeys::ctrl_f_selects_the_search_box()
{
    QFETCH(QString, focused);
    ShownWindow shown;
    QVERIFY(QTest::qWaitForWindowActive(shown.window.get()));
    shown.search_input().setText(QStringLiteral("0x1234"));

    // The window itself is the default, which covers the "window" row.
    QWidget* target = shown.window.get();
    if (focused == QLatin1String("ranking"))
        target = shown.window->right_table();
    else if (focused == QLatin1String("clear"))
        target = shown.window->clear_search_button();
    else if (focused == QLatin1String("search"))
        target = &shown.search_input();
    target->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(target->hasFocus());
    // Placing the cursor clears any selection, so the one found later can only come from the
    // shortcut.
    shown.search_input().setCursorPosition(3);
    QVERIFY(!shown.search_input().hasSelectedText());

    // Sent to the focused widget, not to the search box, so the shortcut has to work from there.
    QTest::keyClick(target, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(shown.search_input().hasFocus());
    QCOMPARE(shown.search_input().selectedText(), QStringLiteral("0x1234"));
    // Typing now replaces the old key.
    QTest::keyClicks(&shown.search_input(), QStringLiteral("0x9"));
    QCOMPARE(shown.search_input().text(), QStringLiteral("0x9"));
}

void TestSearchKeys::enter_in_the_search_box_does_not_search_data()
{
    // Qt gives the main Return key and the keypad's Enter different codes, so a handler for one
    // would miss the other.
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter);
}

// Only a click on 查找 searches; Enter leaves the pin and the status line
// as they were.
void TestSearchKeys::enter_in_the_search_box_does_not_search()
{
    QFETCH(int, key);
    ShownWindow shown;
    QVERIFY(QTest::qWaitForWindowActive(shown.window.get()));
    shown.window->handle_new_tokens(json::array({ test::passing_token(
        ADDRESS, { { "name", "Found" }, { "holders", 100 }, { "liquidity", 5000 } }) }));
    const QString status_before = shown.window->status_label()->text();

    shown.search_input().setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(shown.search_input().hasFocus());
    QTest::keyClicks(&shown.search_input(), QString::fromStdString(ADDRESS));
    QTest::keyClick(&shown.search_input(), Qt::Key(key));
    QTest::qWait(50);
    QVERIFY(!shown.window->store().search_result_token());
    QCOMPARE(shown.window->status_label()->text(), status_before);
    QCOMPARE(shown.window->right_table()->rowCount(), 0);
    QCOMPARE(shown.search_input().text(), QString::fromStdString(ADDRESS));

    // The same key does find the token through the button.
    QTest::mouseClick(shown.window->search_button(), Qt::LeftButton);
    QVERIFY(shown.window->store().search_result_token());
    QCOMPARE(shown.window->status_label()->text(), QStringLiteral("已找到并置顶: Found"));
}

// Widgets need a QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(TestSearchKeys)
#include "tst_search_keys.moc"
