// The rule dialog with real widgets: each row's check box and bound make a
// condition in the ranking's units, the preset fills the strict rule, and
// amounts read and show as K/M; the buttons read 确定 and 取消.

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include "views/amount_spin_box.h"
#include "views/rule_dialog.h"

using namespace monitor;

class RuleDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void starts_with_the_rule_it_is_given()
    {
        // Only two conditions are set, so the rest show how the form treats absent ones. The rule
        // stores shares as fractions and the form shows percent: 0.25 becomes 25.0 in the box.
        TokenRule rule;
        rule.min_holders = 250;
        rule.max_top10_share = 0.25;
        RuleDialog dialog(rule);
        QVERIFY(dialog.min_holders_box->isChecked());
        QCOMPARE(dialog.min_holders->value(), 250);
        QVERIFY(dialog.max_top10_box->isChecked());
        QCOMPARE(dialog.max_top10->value(), 25.0);
        QCOMPARE(dialog.max_top10->text(), QStringLiteral("25.00%"));
        QVERIFY(!dialog.min_score_box->isChecked());
        QVERIFY(!dialog.min_score->isEnabled());  // a bound is set only once checked
        QVERIFY(dialog.min_holders->isEnabled());
        // Round trip: turning fractions into percent and back must neither alter a bound nor add a
        // condition for an unchecked row.
        QVERIFY(dialog.rule() == rule);
    }

    void an_empty_form_is_an_empty_rule()
    {
        RuleDialog dialog { TokenRule {} };
        QVERIFY(dialog.rule().is_empty());
    }

    void checked_rows_become_conditions()
    {
        RuleDialog dialog { TokenRule {} };
        dialog.min_score_box->setChecked(true);
        dialog.min_score->setValue(70);
        dialog.min_liquidity_box->setChecked(true);
        // Text goes into the inner line edit and interpretText() makes the box parse it, so this
        // bound passes through the unit reading that setValue() would skip: 25K is 25 × 1,000 =
        // 25'000.
        dialog.min_liquidity->findChild<QLineEdit*>()->setText(QStringLiteral("25K"));
        dialog.min_liquidity->interpretText();
        dialog.market_cap_box->setChecked(true);
        dialog.market_cap_low->setValue(50'000);
        dialog.market_cap_high->setValue(2'500'000);
        dialog.max_insider_box->setChecked(true);
        dialog.max_insider->setValue(12.34);
        dialog.max_sniper_box->setChecked(true);
        dialog.max_sniper->setValue(5);
        dialog.social_link_box->setChecked(true);

        const TokenRule rule = dialog.rule();
        // These checks use == inside QVERIFY and so demand the identical double, whereas QCOMPARE
        // on doubles accepts a tiny relative difference.
        QVERIFY(rule.min_score == 70.0);
        QVERIFY(rule.min_liquidity == 25'000.0);
        // An unchecked row must leave its condition unset, whatever number its box holds.
        QVERIFY(!rule.min_holders);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // argument in two.
        QVERIFY((rule.market_cap == MarketCapRange { 50'000.0, 2'500'000.0 }));
        QVERIFY(!rule.max_top10_share);
        // The same double the stream's text "0.1234" reads as.
        QVERIFY(rule.max_insider_share == 0.1234);
        QVERIFY(rule.max_sniper_share == 0.05);
        QVERIFY(rule.requires_social_link);
    }

    void a_reversed_market_cap_range_means_the_range_between()
    {
        RuleDialog dialog { TokenRule {} };
        dialog.market_cap_box->setChecked(true);
        dialog.market_cap_low->setValue(900'000);
        dialog.market_cap_high->setValue(20'000);
        // The low box holds 900'000 and the high box 20'000, and rule() must return them in
        // ascending order.
        QVERIFY((dialog.rule().market_cap == MarketCapRange { 20'000.0, 900'000.0 }));
    }

    void the_preset_is_the_strict_anti_rug_rule()
    {
        // The starting rule has a score bound the preset lacks and a looser top-10 share, so the
        // click must both clear a row and overwrite one: 0.5 becomes 0.3, shown as 30.00%.
        TokenRule earlier;
        earlier.min_score = 80.0;
        earlier.max_top10_share = 0.5;
        RuleDialog dialog(earlier);
        QTest::mouseClick(dialog.preset_button, Qt::LeftButton);
        QVERIFY(dialog.rule() == strict_anti_rug_rule());
        QVERIFY(!dialog.min_score_box->isChecked());
        QCOMPARE(dialog.max_top10->text(), QStringLiteral("30.00%"));
        QCOMPARE(dialog.min_liquidity->text(), QStringLiteral("10K"));
    }

    void the_second_preset_adds_the_creator_conditions()
    {
        RuleDialog dialog { TokenRule {} };
        QCOMPARE(dialog.dev_preset_button->text(), QStringLiteral("严格防跑路 + 开发者"));
        QTest::mouseClick(dialog.dev_preset_button, Qt::LeftButton);
        QVERIFY(dialog.rule() == strict_anti_rug_dev_rule());
        QVERIFY(dialog.excludes_dev_sold_out_box->isChecked());
        QCOMPARE(dialog.max_bundler->text(), QStringLiteral("20.00%"));
        QCOMPARE(dialog.max_tax->text(), QStringLiteral("5.00%"));
        // The first preset leaves the marks' conditions off again.
        QTest::mouseClick(dialog.preset_button, Qt::LeftButton);
        QVERIFY(dialog.rule() == strict_anti_rug_rule());
    }

    void the_mark_conditions_start_off()
    {
        RuleDialog dialog { TokenRule {} };
        for (QCheckBox* box : { dialog.excludes_dev_sold_out_box, dialog.max_dev_box,
                 dialog.max_bundler_box, dialog.max_new_wallet_box, dialog.min_kol_box,
                 dialog.min_dev_fills_box, dialog.excludes_wash_trading_box, dialog.max_tax_box,
                 dialog.excludes_copycats_box, dialog.max_same_creator_box })
            QVERIFY(!box->isChecked());
        QVERIFY(!dialog.max_tax->isEnabled());
    }

    void mark_rows_become_conditions()
    {
        RuleDialog dialog { TokenRule {} };
        dialog.excludes_dev_sold_out_box->setChecked(true);
        dialog.max_dev_box->setChecked(true);
        dialog.max_dev->setValue(7.5);
        dialog.max_bundler_box->setChecked(true);
        dialog.max_bundler->setValue(12.34);
        dialog.max_new_wallet_box->setChecked(true);
        dialog.max_new_wallet->setValue(40);
        dialog.min_kol_box->setChecked(true);
        dialog.min_kol->setValue(2);
        dialog.min_dev_fills_box->setChecked(true);
        dialog.min_dev_fills->setValue(3);
        dialog.excludes_wash_trading_box->setChecked(true);
        dialog.max_tax_box->setChecked(true);
        dialog.max_tax->setValue(1);
        dialog.excludes_copycats_box->setChecked(true);
        dialog.max_same_creator_box->setChecked(true);
        dialog.max_same_creator->setValue(2);

        TokenRule expected;
        expected.excludes_dev_sold_out = true;
        expected.max_dev_share = 0.075;
        expected.max_bundler_share = 0.1234;
        expected.max_new_wallet_share = 0.4;
        expected.min_kol_share = 0.02;
        expected.min_dev_fills = 3;
        expected.excludes_wash_trading = true;
        expected.max_tax = 0.01;
        expected.excludes_copycats = true;
        expected.max_same_creator = 2;
        QVERIFY(dialog.rule() == expected);

        RuleDialog shown(expected);
        QVERIFY(shown.rule() == expected);
        QCOMPARE(shown.max_bundler->text(), QStringLiteral("12.34%"));
    }

    void ok_accepts_and_cancel_rejects_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("result");
        QTest::newRow("ok") << int(QDialogButtonBox::Ok) << QStringLiteral("确定")
                            << int(QDialog::Accepted);
        QTest::newRow("cancel") << int(QDialogButtonBox::Cancel) << QStringLiteral("取消")
                                << int(QDialog::Rejected);
    }

    // The buttons read Chinese whatever the desktop's language.
    void ok_accepts_and_cancel_rejects()
    {
        QFETCH(int, button);
        QFETCH(QString, text);
        QFETCH(int, result);
        RuleDialog dialog { TokenRule {} };
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        QPushButton* pushed = buttons->button(QDialogButtonBox::StandardButton(button));
        QCOMPARE(pushed->text(), text);
        dialog.show();
        QTest::mouseClick(pushed, Qt::LeftButton);
        QCOMPARE(dialog.result(), result);
        QVERIFY(!dialog.isVisible());
    }

    void keeping_the_settings_starts_unticked()
    {
        TokenRule rule;
        rule.min_score = 70.0;
        RuleDialog dialog(rule);
        QCOMPARE(dialog.keep_settings_box->text(), QStringLiteral("记住这些设置"));
        QVERIFY(!dialog.keep_settings_box->isChecked());
        QTest::mouseClick(dialog.preset_button, Qt::LeftButton);
        QVERIFY(!dialog.keep_settings_box->isChecked());
    }

    void share_from_percent_is_exact_to_a_hundredth_data()
    {
        QTest::addColumn<double>("percent");
        QTest::addColumn<double>("fraction");
        // Each row is the percent divided by 100, with the smallest step, 0.01, and both ends of
        // the scale included.
        QTest::newRow("30") << 30.0 << 0.3;
        QTest::newRow("12.34") << 12.34 << 0.1234;
        QTest::newRow("0.01") << 0.01 << 0.0001;
        QTest::newRow("100") << 100.0 << 1.0;
        QTest::newRow("0") << 0.0 << 0.0;
        QTest::newRow("33.33") << 33.33 << 0.3333;
    }

    void share_from_percent_is_exact_to_a_hundredth()
    {
        QFETCH(double, percent);
        QFETCH(double, fraction);
        QCOMPARE(share_from_percent(percent), fraction);
    }

    void amounts_show_in_the_ranking_units_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // Below 1,000 no unit is added. From there the value is divided by its unit and trailing
        // zeros are dropped: 12'500 / 1,000 gives 12.5K, not 12.50K.
        QTest::newRow("plain") << 999.0 << QStringLiteral("999");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0");
        QTest::newRow("thousand") << 1000.0 << QStringLiteral("1K");
        QTest::newRow("ten thousand") << 10'000.0 << QStringLiteral("10K");
        QTest::newRow("fraction of K") << 12'500.0 << QStringLiteral("12.5K");
        QTest::newRow("million") << 2'500'000.0 << QStringLiteral("2.5M");
        QTest::newRow("billion") << 3e9 << QStringLiteral("3B");
    }

    void amounts_show_in_the_ranking_units()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        AmountSpinBox box;
        box.setValue(value);
        QCOMPARE(box.text(), text);
    }

    void amounts_read_with_a_unit_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << QStringLiteral("2500") << 2500.0;
        QTest::newRow("K") << QStringLiteral("10K") << 10'000.0;
        // Units are read in either case, though they are shown in capitals.
        QTest::newRow("lower k") << QStringLiteral("10k") << 10'000.0;
        QTest::newRow("decimal M") << QStringLiteral("1.5M") << 1'500'000.0;
        QTest::newRow("space before unit") << QStringLiteral("2 B") << 2e9;
        QTest::newRow("leading point") << QStringLiteral(".5K") << 500.0;
    }

    void amounts_read_with_a_unit()
    {
        QFETCH(QString, typed);
        QFETCH(double, value);
        AmountSpinBox box;
        box.findChild<QLineEdit*>()->setText(typed);
        box.interpretText();
        QCOMPARE(box.value(), value);
    }

    void amounts_refuse_what_they_cannot_read_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("state");
        QTest::newRow("letters") << QStringLiteral("lots") << int(QValidator::Invalid);
        QTest::newRow("unknown unit") << QStringLiteral("5T") << int(QValidator::Invalid);
        QTest::newRow("negative") << QStringLiteral("-5K") << int(QValidator::Invalid);
        // Intermediate means the text may still become valid with more typing, so a lone unit or
        // an empty field is tolerated while editing. Invalid refuses the text outright, as with
        // 5000B, which reads as 5e12 and exceeds the box's maximum.
        QTest::newRow("unit alone") << QStringLiteral("K") << int(QValidator::Intermediate);
        QTest::newRow("empty") << QString() << int(QValidator::Intermediate);
        QTest::newRow("above the range") << QStringLiteral("5000B") << int(QValidator::Invalid);
        QTest::newRow("whole") << QStringLiteral("5.25M") << int(QValidator::Acceptable);
    }

    void amounts_refuse_what_they_cannot_read()
    {
        QFETCH(QString, typed);
        QFETCH(int, state);
        AmountSpinBox box;
        // validate() takes the text and the cursor position by non-const reference, so both must
        // be variables.
        int pos = 0;
        QCOMPARE(int(box.validate(typed, pos)), state);
    }

    void a_step_moves_a_tenth_of_the_unit_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("after");
        // Below 1K the step is a whole 1. Above that it is a tenth of the unit: 0.1K adds 100 and
        // 0.1M adds 100'000. Exactly 1'000'000 already counts as M, so it moves by the larger
        // step.
        QTest::newRow("below 1K") << 500.0 << 501.0;
        QTest::newRow("in K") << 10'000.0 << 10'100.0;
        QTest::newRow("in M") << 1'000'000.0 << 1'100'000.0;
    }

    void a_step_moves_a_tenth_of_the_unit()
    {
        QFETCH(double, start);
        QFETCH(double, after);
        AmountSpinBox box;
        box.setValue(start);
        box.stepBy(1);
        QCOMPARE(box.value(), after);
    }
};

// Generates main() with the application object that must exist before any widget is built. The moc
// include follows because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(RuleDialogTest)
#include "tst_rule_dialog.moc"
