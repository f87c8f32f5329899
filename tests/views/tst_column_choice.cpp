// 显示的列… on both main tables: each column hides and shows again, the
// layout with every column shown is the start's, the last column shown
// stays, and the choice reads back from its kept text.

#include <memory>

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QMenu>
#include <QtTest>

#include "tokens/clock.h"
#include "views/column_choice.h"
#include "views/new_token_table.h"
#include "views/ranking_table.h"

using namespace monitor;

namespace {

struct Section {
    int size;
    QHeaderView::ResizeMode mode;
    bool hidden;
    bool operator==(const Section&) const = default;
};

QList<Section> layout_of(const QTableWidget& table)
{
    const QHeaderView& header = *table.horizontalHeader();
    QList<Section> sections;
    for (int column = 0; column < header.count(); ++column)
        sections.append({ header.sectionSize(column), header.sectionResizeMode(column),
            header.isSectionHidden(column) });
    return sections;
}

// Either table, shown at a fixed size so that the stretched column's width is
// part of the layout compared.
struct Table {
    ManualClock clock { 1'700'000'000.0 };
    std::unique_ptr<QTableWidget> widget;

    explicit Table(bool ranking)
    {
        if (ranking)
            widget = std::make_unique<RankingTable>(clock);
        else
            widget = std::make_unique<NewTokenTable>();
        widget->resize(1100, 300);
        widget->show();
    }
    ColumnChoice& choice() const
    {
        if (auto* ranking = qobject_cast<RankingTable*>(widget.get()))
            return ranking->column_choice();
        return static_cast<NewTokenTable*>(widget.get())->column_choice();
    }
};

QCheckBox* box_named(const QDialog& dialog, const QString& text)
{
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
        if (box->text() == text)
            return box;
    }
    return nullptr;
}

}  // namespace

class ColumnChoiceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void each_column_hides_and_shows_again_data()
    {
        QTest::addColumn<bool>("ranking");
        QTest::addColumn<int>("column");
        for (int column = 0; column < 5; ++column)
            QTest::addRow("new tokens, column %d", column) << false << column;
        for (int column = 0; column < RankingTable::COLUMN_TOTAL; ++column)
            QTest::addRow("ranking, column %d", column) << true << column;
    }

    // Through the dialog's box, as the trader does.
    void each_column_hides_and_shows_again()
    {
        QFETCH(bool, ranking);
        QFETCH(int, column);
        Table table(ranking);
        QVERIFY(QTest::qWaitForWindowExposed(table.widget.get()));
        const QList<Section> start = layout_of(*table.widget);
        for (const Section& section : start)
            QVERIFY(!section.hidden);

        table.choice().action()->trigger();
        QDialog* dialog = table.choice().dialog();
        QVERIFY(dialog);
        const QString title = table.widget->horizontalHeaderItem(column)->text();
        QCheckBox* box = box_named(*dialog, title);
        QVERIFY(box && box->isChecked());
        // The ranking also offers its 标记 column, absent until ticked.
        QCOMPARE(dialog->findChildren<QCheckBox*>().size(),
            table.widget->columnCount() + (ranking ? 1 : 0));

        QSignalSpy changed(&table.choice(), &ColumnChoice::changed);
        box->setChecked(false);
        QVERIFY(table.widget->horizontalHeader()->isSectionHidden(column));
        for (int other = 0; other < table.widget->columnCount(); ++other) {
            if (other != column)
                QVERIFY(!table.widget->horizontalHeader()->isSectionHidden(other));
        }
        QTest::qWait(1);
        box->setChecked(true);
        QCOMPARE(changed.size(), 2);
        QTRY_COMPARE(layout_of(*table.widget), start);
        dialog->close();
    }

    // Several hidden, then 全部显示: the start's layout.
    void show_all_gives_back_the_start_layout_data()
    {
        QTest::addColumn<bool>("ranking");
        QTest::newRow("new tokens") << false;
        QTest::newRow("ranking") << true;
    }

    void show_all_gives_back_the_start_layout()
    {
        QFETCH(bool, ranking);
        Table table(ranking);
        QVERIFY(QTest::qWaitForWindowExposed(table.widget.get()));
        const QList<Section> start = layout_of(*table.widget);
        for (int column = 0; column < table.widget->columnCount(); column += 2)
            table.choice().set_shown(column, false);
        QVERIFY(layout_of(*table.widget) != start);
        table.choice().action()->trigger();
        const QList<QAbstractButton*> show_all
            = table.choice().dialog()->findChild<QDialogButtonBox*>()->buttons();
        QAbstractButton* all = nullptr;
        for (QAbstractButton* button : show_all) {
            if (button->text() == QStringLiteral("全部显示"))
                all = button;
        }
        QVERIFY(all);
        all->click();
        QTRY_COMPARE(layout_of(*table.widget), start);
        table.choice().dialog()->close();
    }

    void the_last_column_shown_stays()
    {
        Table table(false);
        for (int column = 0; column < 5; ++column)
            table.choice().set_shown(column, false);
        const QHeaderView& header = *table.widget->horizontalHeader();
        QCOMPARE(header.hiddenSectionCount(), 4);
        QVERIFY(!header.isSectionHidden(4));
        table.choice().action()->trigger();
        QCheckBox* last = box_named(*table.choice().dialog(), QStringLiteral("独家"));
        last->setChecked(false);
        QVERIFY(last->isChecked());
        QVERIFY(!header.isSectionHidden(4));
        table.choice().dialog()->close();
    }

    void the_kept_text_reads_back_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<bool>>("shown");
        const QList<bool> all(RankingTable::COLUMN_TOTAL, true);
        QList<bool> two_hidden = all;
        two_hidden[RankingTable::COLUMN_COUNT_SELL] = false;
        two_hidden[RankingTable::COLUMN_SOCIALS] = false;
        QTest::newRow("two hidden") << QStringLiteral("总卖出=0;社媒=0") << two_hidden;
        QTest::newRow("unknown columns and values left alone")
            << QStringLiteral("总卖出=0;社媒=0;标记=1;价格=maybe;=0;名称") << two_hidden;
        QTest::newRow("shown again") << QStringLiteral("总卖出=0;社媒=0;总卖出=1") << [&] {
            QList<bool> one = all;
            one[RankingTable::COLUMN_SOCIALS] = false;
            return one;
        }();
        QTest::newRow("empty") << QString() << all;
    }

    void the_kept_text_reads_back()
    {
        QFETCH(QString, text);
        QFETCH(QList<bool>, shown);
        Table table(true);
        table.choice().restore(text);
        QList<bool> actual;
        for (int column = 0; column < RankingTable::COLUMN_TOTAL; ++column)
            actual << table.choice().shown(column);
        QCOMPARE(actual, shown);
        // What it writes restores the same choice on another table.
        Table other(true);
        other.choice().restore(table.choice().kept_text());
        QCOMPARE(layout_of(*other.widget).size(), layout_of(*table.widget).size());
        for (int column = 0; column < RankingTable::COLUMN_TOTAL; ++column)
            QCOMPARE(other.choice().shown(column), shown[column]);
    }

    // The new-token table's header offers the choice in its own menu.
    void the_new_token_header_offers_the_choice()
    {
        Table table(false);
        const QHeaderView& header = *table.widget->horizontalHeader();
        QCOMPARE(header.contextMenuPolicy(), Qt::ActionsContextMenu);
        QVERIFY(header.actions().contains(table.choice().action()));
        QCOMPARE(table.choice().action()->text(), QStringLiteral("显示的列…"));
    }
};

QTEST_MAIN(ColumnChoiceTest)
#include "tst_column_choice.moc"
