/*
 * Checks the widget that shows a token address beside a copy button. Each data row runs the static
 * shortening function and a freshly built cell on the same input, so the two cannot drift apart.
 * The copy tests hand the cell a callback that appends to a list, click the button and compare the
 * list with the full address, not with the shortened text on the label.
 */
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "views/address_cell.h"

using monitor::AddressCell;

namespace {

// 42 characters: 0x and 40 digits, the length that gets shortened. The mixed letter case shows
// that the text is kept as given.
const QString FULL = QStringLiteral("0x1234567890abcdefABCDEF1234567890abcdef12");

}  // namespace

class TestAddressCell : public QObject {
    Q_OBJECT

private slots:
    void shown_address_data();
    void shown_address();
    void layout_and_widgets();
    void copy_button_passes_full_address();
    void set_address_retargets_label_and_copy();
};

// A row holds the address, the number of characters kept at each end and the expected text. With 6
// the first six (0x1234) and the last six (cdef12) stay; with 11 it is 0x123456789 and
// 890abcdef12. Lengths 41, 43 and 0 come back unchanged.
void TestAddressCell::shown_address_data()
{
    QTest::addColumn<QString>("full");
    QTest::addColumn<int>("prefix_len");
    QTest::addColumn<QString>("shown");

    QTest::newRow("42 chars, ranking default 6") << FULL << 6 << QStringLiteral("0x1234...cdef12");
    QTest::newRow("42 chars, new-token table 11")
        << FULL << 11 << QStringLiteral("0x123456789...890abcdef12");
    QTest::newRow("41 chars shown whole") << FULL.left(41) << 6 << FULL.left(41);
    QTest::newRow("43 chars shown whole")
        << FULL + QStringLiteral("3") << 6 << FULL + QStringLiteral("3");
    QTest::newRow("empty") << QString() << 6 << QString();
    QTest::newRow("42 without 0x still shortened")
        << QStringLiteral("zz") + FULL.mid(2) << 6 << QStringLiteral("zz1234...cdef12");
    // 42 code points but 43 UTF-16 units: measured and cut as the user sees it.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    QTest::newRow("non-BMP last character")
        << FULL.left(41) + emoji << 6 << QStringLiteral("0x1234...cdef1") + emoji;
    QTest::newRow("non-BMP counted as one, 43 code points") << FULL + emoji << 6 << FULL + emoji;
}

void TestAddressCell::shown_address()
{
    QFETCH(QString, full);
    QFETCH(int, prefix_len);
    QFETCH(QString, shown);
    QCOMPARE(AddressCell::shown_address(full, prefix_len), shown);
    AddressCell cell(full, prefix_len, nullptr);
    QCOMPARE(cell.address_label()->text(), shown);
    QCOMPARE(cell.address(), full);
}

void TestAddressCell::layout_and_widgets()
{
    AddressCell cell(FULL, 6, nullptr);
    QVERIFY(cell.styleSheet().isEmpty());
    QVERIFY(cell.objectName().isEmpty());

    auto* layout = qobject_cast<QHBoxLayout*>(cell.layout());
    QVERIFY(layout);
    QCOMPARE(layout->contentsMargins(), QMargins(5, 0, 5, 0));
    QCOMPARE(layout->spacing(), 5);
    QCOMPARE(layout->count(), 3);

    QCOMPARE(layout->itemAt(0)->widget(), cell.address_label());
    QVERIFY(layout->itemAt(1)->spacerItem());
    QCOMPARE(layout->stretch(1), 0);
    QCOMPARE(layout->itemAt(2)->widget(), cell.copy_button());

    QCOMPARE(cell.address_label()->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    QCOMPARE(cell.copy_button()->text(), QStringLiteral("复制"));
    QCOMPARE(cell.copy_button()->minimumSize(), QSize(45, 22));
    QCOMPARE(cell.copy_button()->maximumSize(), QSize(45, 22));
    QCOMPARE(cell.address_label()->parentWidget(), &cell);
    QCOMPARE(cell.copy_button()->parentWidget(), &cell);

    // The stretch takes the free width, so the button sits at the right edge.
    cell.resize(400, 30);
    cell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cell));
    // QRect::right() is left + width - 1. The cell is 400 wide with a right margin of 5, so the
    // button, 45 wide, covers pixels 350 to 394.
    QCOMPARE(cell.copy_button()->geometry().right(), 400 - 5 - 1);
}

void TestAddressCell::copy_button_passes_full_address()
{
    QStringList copied;
    AddressCell cell(FULL, 6, [&](const QString& address) { copied.append(address); });
    QTest::mouseClick(cell.copy_button(), Qt::LeftButton);
    QCOMPARE(copied, QStringList { FULL });
}

void TestAddressCell::set_address_retargets_label_and_copy()
{
    QStringList copied;
    AddressCell cell(FULL, 11, [&](const QString& address) { copied.append(address); });
    const QString other = QStringLiteral("0xffffffffffffffffffffffffffffffffffff0001");
    cell.set_address(other);
    QCOMPARE(cell.address(), other);
    QCOMPARE(cell.address_label()->text(), QStringLiteral("0xfffffffff...fffffff0001"));
    // The callback was given once, to the constructor, yet this click must pass the new address:
    // the cell has to use the address it holds at the time of the click.
    QTest::mouseClick(cell.copy_button(), Qt::LeftButton);

    cell.set_address(QStringLiteral("short"));
    // Five characters are not 42, so the label shows them whole even though 11 at each end was
    // asked for.
    QCOMPARE(cell.address_label()->text(), QStringLiteral("short"));
    QTest::mouseClick(cell.copy_button(), Qt::LeftButton);
    QCOMPARE(copied, (QStringList { other, QStringLiteral("short") }));
}

QTEST_MAIN(TestAddressCell)
#include "tst_address_cell.moc"
