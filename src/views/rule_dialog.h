#pragma once

#include <QDialog>

#include "tokens/token_rule.h"

class QCheckBox;
class QDoubleSpinBox;
class QGridLayout;
class QPushButton;
class QSpinBox;

namespace monitor {

class AmountSpinBox;

// The rule as a small form: a check box per condition, its bound in the unit
// the ranking shows (amounts as K/M, shares in %), a preset for a strict
// anti-rug rule, whether to keep the settings across starts, 确定 and 取消.
class RuleDialog : public QDialog {
    Q_OBJECT
public:
    explicit RuleDialog(const TokenRule& rule, QWidget* parent = nullptr);

    // The rule as the form stands.
    TokenRule rule() const;
    void set_rule(const TokenRule& rule);

    // The form's parts, for tests and screenshots.
    QCheckBox* min_score_box = nullptr;
    QSpinBox* min_score = nullptr;
    QCheckBox* min_liquidity_box = nullptr;
    AmountSpinBox* min_liquidity = nullptr;
    QCheckBox* min_holders_box = nullptr;
    QSpinBox* min_holders = nullptr;
    QCheckBox* market_cap_box = nullptr;
    AmountSpinBox* market_cap_low = nullptr;
    AmountSpinBox* market_cap_high = nullptr;
    QCheckBox* max_top10_box = nullptr;
    QDoubleSpinBox* max_top10 = nullptr;
    QCheckBox* max_insider_box = nullptr;
    QDoubleSpinBox* max_insider = nullptr;
    QCheckBox* max_sniper_box = nullptr;
    QDoubleSpinBox* max_sniper = nullptr;
    QCheckBox* social_link_box = nullptr;
    // The conditions on the risk marks, beside the others.
    QCheckBox* excludes_dev_sold_out_box = nullptr;
    QCheckBox* max_dev_box = nullptr;
    QDoubleSpinBox* max_dev = nullptr;
    QCheckBox* max_bundler_box = nullptr;
    QDoubleSpinBox* max_bundler = nullptr;
    QCheckBox* max_new_wallet_box = nullptr;
    QDoubleSpinBox* max_new_wallet = nullptr;
    QCheckBox* min_kol_box = nullptr;
    QDoubleSpinBox* min_kol = nullptr;
    QCheckBox* min_dev_fills_box = nullptr;
    QSpinBox* min_dev_fills = nullptr;
    QCheckBox* excludes_wash_trading_box = nullptr;
    QCheckBox* max_tax_box = nullptr;
    QDoubleSpinBox* max_tax = nullptr;
    QCheckBox* excludes_copycats_box = nullptr;
    QCheckBox* max_same_creator_box = nullptr;
    QSpinBox* max_same_creator = nullptr;
    QPushButton* preset_button = nullptr;
    QPushButton* dev_preset_button = nullptr;
    // Off unless the caller ticks it; the dialog only shows the choice.
    QCheckBox* keep_settings_box = nullptr;

private:
    void build_form(QGridLayout& grid);
    void build_mark_form(QGridLayout& grid);
    QCheckBox* add_row(QGridLayout& grid, const QString& label, QWidget* bound, int column = 0);
    QCheckBox* add_switch(QGridLayout& grid, const QString& label, int column);
    QDoubleSpinBox* new_share_box();
};

// A share in percent as the fraction the stream sends, exact to the
// hundredth of a percent: 12.34 gives the same double as the text 0.1234.
double share_from_percent(double percent);

}  // namespace monitor
