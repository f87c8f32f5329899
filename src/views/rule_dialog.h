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
    QPushButton* preset_button = nullptr;
    // Off unless the caller ticks it; the dialog only shows the choice.
    QCheckBox* keep_settings_box = nullptr;

private:
    void build_form(QGridLayout& grid);
    QCheckBox* add_row(QGridLayout& grid, const QString& label, QWidget* bound);
    QDoubleSpinBox* new_share_box();
};

// A share in percent as the fraction the stream sends, exact to the
// hundredth of a percent: 12.34 gives the same double as the text 0.1234.
double share_from_percent(double percent);

}  // namespace monitor
