#include "views/rule_dialog.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "views/amount_spin_box.h"

namespace monitor {

namespace {

// What a condition's bound starts at before the trader first sets it.
constexpr int DEFAULT_MIN_SCORE = 60;
constexpr double DEFAULT_MIN_LIQUIDITY = 10'000.0;
constexpr int DEFAULT_MIN_HOLDERS = 100;
constexpr double DEFAULT_CAP_LOW = 10'000.0;
constexpr double DEFAULT_CAP_HIGH = 1'000'000.0;
constexpr double DEFAULT_MAX_TOP10_PERCENT = 30.0;
constexpr double DEFAULT_MAX_INSIDER_PERCENT = 10.0;
constexpr double DEFAULT_MAX_SNIPER_PERCENT = 10.0;
constexpr double DEFAULT_MAX_DEV_PERCENT = 10.0;
constexpr double DEFAULT_MAX_BUNDLER_PERCENT = 20.0;
constexpr double DEFAULT_MAX_NEW_WALLET_PERCENT = 30.0;
constexpr double DEFAULT_MIN_KOL_PERCENT = 5.0;
constexpr int DEFAULT_MIN_DEV_FILLS = 1;
constexpr double DEFAULT_MAX_TAX_PERCENT = 5.0;
constexpr int DEFAULT_MAX_SAME_CREATOR = 1;

// Ties the bound's enabled state to its check box. The state is copied once up front because
// toggled fires only on a change, so a box that starts cleared would otherwise leave its bound
// editable.
void enable_with(QCheckBox* box, QWidget* bound)
{
    bound->setEnabled(box->isChecked());
    QObject::connect(box, &QCheckBox::toggled, bound, &QWidget::setEnabled);
}

template <typename Value>
std::optional<Value> bound_if(const QCheckBox* box, Value value)
{
    // The explicit optional gives both branches a common type; a bare value and nullopt have none.
    return box->isChecked() ? std::optional<Value>(value) : std::nullopt;
}

// An absent bound only clears the check box. The spin box keeps its number, so ticking the box
// again brings back the default or the last value instead of zero.
template <typename Box, typename Value>
void show_bound(QCheckBox* check, Box* spin, const std::optional<Value>& bound)
{
    check->setChecked(bound.has_value());
    if (bound)
        spin->setValue(*bound);
}

// Like show_bound, but scales the fraction to percent: 0.3 shows as 30.00%. The spin box rounds to
// its two decimals, which absorbs the floating-point noise of the multiplication.
void show_share(QCheckBox* check, QDoubleSpinBox* spin, const std::optional<double>& share)
{
    check->setChecked(share.has_value());
    if (share)
        spin->setValue(*share * 100.0);
}

}  // namespace

double share_from_percent(double percent)
{
    // Rounding first yields a whole count of hundredths of a percent, so the result comes from one
    // division of two exact numbers: 12.34 becomes 1234, then 0.1234. Dividing the percentage by
    // 100 directly could miss that double by a last bit.
    return std::round(percent * 100.0) / 10'000.0;
}

RuleDialog::RuleDialog(const TokenRule& rule, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("筛选与提醒规则"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    build_form(*grid);
    build_mark_form(*grid);
    layout->addLayout(grid);

    preset_button = new QPushButton(QStringLiteral("严格防跑路"), this);
    preset_button->setToolTip(
        QStringLiteral("Top10持仓至多 30%，内部人与狙击手各至多 10%，流动性至少 10K，有社媒链接"));
    connect(
        preset_button, &QPushButton::clicked, this, [this] { set_rule(strict_anti_rug_rule()); });
    dev_preset_button = new QPushButton(QStringLiteral("严格防跑路 + 开发者"), this);
    dev_preset_button->setToolTip(
        QStringLiteral("严格防跑路，另加：排除开发者已清仓，捆绑至多 20%，排除刷量，税至多 5%"));
    connect(dev_preset_button, &QPushButton::clicked, this,
        [this] { set_rule(strict_anti_rug_dev_rule()); });
    keep_settings_box = new QCheckBox(QStringLiteral("记住这些设置"), this);
    keep_settings_box->setToolTip(
        QStringLiteral("规则与开关保存在用户的配置目录中，下次启动时恢复；取消勾选即删除该文件"));
    layout->addWidget(keep_settings_box);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Explicit texts: the window is Chinese whatever the desktop's language.
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    buttons->addButton(preset_button, QDialogButtonBox::ResetRole);
    buttons->addButton(dev_preset_button, QDialogButtonBox::ResetRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    set_rule(rule);
}

// Creates the rows from top to bottom and gives each bound its starting value. These values remain
// visible, greyed out, for conditions that the loaded rule lacks.
void RuleDialog::build_form(QGridLayout& grid)
{
    min_score = new QSpinBox(this);
    min_score->setRange(0, 100);
    min_score->setValue(DEFAULT_MIN_SCORE);
    min_score_box = add_row(grid, QStringLiteral("潜力分至少"), min_score);

    min_liquidity = new AmountSpinBox(this);
    min_liquidity->setValue(DEFAULT_MIN_LIQUIDITY);
    min_liquidity_box = add_row(grid, QStringLiteral("流动性至少"), min_liquidity);

    min_holders = new QSpinBox(this);
    // The range comes before the value: a QSpinBox stops at 99 by default and would clamp the
    // starting 100.
    min_holders->setRange(0, std::numeric_limits<int>::max());
    min_holders->setValue(DEFAULT_MIN_HOLDERS);
    min_holders_box = add_row(grid, QStringLiteral("持有人至少"), min_holders);

    // Both cap bounds sit in one container, so a single check box enables or disables the pair:
    // disabling a widget disables its children.
    auto* range = new QWidget(this);
    auto* range_layout = new QHBoxLayout(range);
    range_layout->setContentsMargins(0, 0, 0, 0);
    market_cap_low = new AmountSpinBox(range);
    market_cap_low->setValue(DEFAULT_CAP_LOW);
    market_cap_high = new AmountSpinBox(range);
    market_cap_high->setValue(DEFAULT_CAP_HIGH);
    range_layout->addWidget(market_cap_low);
    range_layout->addWidget(new QLabel(QStringLiteral("至"), range));
    range_layout->addWidget(market_cap_high);
    market_cap_box = add_row(grid, QStringLiteral("市值介于"), range);

    max_top10 = new_share_box();
    max_top10->setValue(DEFAULT_MAX_TOP10_PERCENT);
    max_top10_box = add_row(grid, QStringLiteral("Top10持仓至多"), max_top10);
    max_insider = new_share_box();
    max_insider->setValue(DEFAULT_MAX_INSIDER_PERCENT);
    max_insider_box = add_row(grid, QStringLiteral("内部人持仓至多"), max_insider);
    max_sniper = new_share_box();
    max_sniper->setValue(DEFAULT_MAX_SNIPER_PERCENT);
    max_sniper_box = add_row(grid, QStringLiteral("狙击手持仓至多"), max_sniper);

    social_link_box = new QCheckBox(QStringLiteral("至少有一个社媒链接 (网站或推特)"), this);
    // No bound belongs to this condition, so it bypasses add_row and spans both columns.
    grid.addWidget(social_link_box, grid.rowCount(), 0, 1, 2);
}

// The marks' conditions fill the columns to the right, row by row from
// the top, so the dialog grows wider rather than taller.
void RuleDialog::build_mark_form(QGridLayout& grid)
{
    constexpr int COLUMN = 2;
    excludes_dev_sold_out_box = add_switch(grid, QStringLiteral("排除开发者已清仓"), COLUMN);
    max_dev = new_share_box();
    max_dev->setValue(DEFAULT_MAX_DEV_PERCENT);
    max_dev_box = add_row(grid, QStringLiteral("开发者持仓 ≤"), max_dev, COLUMN);
    max_bundler = new_share_box();
    max_bundler->setValue(DEFAULT_MAX_BUNDLER_PERCENT);
    max_bundler_box = add_row(grid, QStringLiteral("捆绑 ≤"), max_bundler, COLUMN);
    max_new_wallet = new_share_box();
    max_new_wallet->setValue(DEFAULT_MAX_NEW_WALLET_PERCENT);
    max_new_wallet_box = add_row(grid, QStringLiteral("新钱包 ≤"), max_new_wallet, COLUMN);
    min_kol = new_share_box();
    min_kol->setValue(DEFAULT_MIN_KOL_PERCENT);
    min_kol_box = add_row(grid, QStringLiteral("KOL ≥"), min_kol, COLUMN);
    min_dev_fills = new QSpinBox(this);
    min_dev_fills->setRange(0, 1'000'000);
    min_dev_fills->setValue(DEFAULT_MIN_DEV_FILLS);
    min_dev_fills_box = add_row(grid, QStringLiteral("开发者曾打满 ≥"), min_dev_fills, COLUMN);
    excludes_wash_trading_box = add_switch(grid, QStringLiteral("排除刷量"), COLUMN);
    max_tax = new_share_box();
    max_tax->setValue(DEFAULT_MAX_TAX_PERCENT);
    max_tax_box = add_row(grid, QStringLiteral("税 ≤"), max_tax, COLUMN);
    excludes_copycats_box = add_switch(grid, QStringLiteral("排除仿盘"), COLUMN);
    excludes_copycats_box->setToolTip(QStringLiteral("只留池中同名代币的第一个"));
    max_same_creator = new QSpinBox(this);
    max_same_creator->setRange(1, 1'000'000);
    max_same_creator->setValue(DEFAULT_MAX_SAME_CREATOR);
    max_same_creator->setSuffix(QStringLiteral(" 个"));
    max_same_creator_box = add_row(grid, QStringLiteral("同一开发者 ≤"), max_same_creator, COLUMN);
}

int next_row_in(const QGridLayout& grid, int column)
{
    int row = 0;
    while (grid.itemAtPosition(row, column) != nullptr)
        ++row;
    return row;
}

QCheckBox* RuleDialog::add_row(QGridLayout& grid, const QString& label, QWidget* bound, int column)
{
    auto* box = new QCheckBox(label, this);
    const int row = next_row_in(grid, column);
    grid.addWidget(box, row, column);
    grid.addWidget(bound, row, column + 1);
    enable_with(box, bound);
    return box;
}

QCheckBox* RuleDialog::add_switch(QGridLayout& grid, const QString& label, int column)
{
    auto* box = new QCheckBox(label, this);
    grid.addWidget(box, next_row_in(grid, column), column, 1, 2);
    return box;
}

QDoubleSpinBox* RuleDialog::new_share_box()
{
    auto* box = new QDoubleSpinBox(this);
    box->setRange(0.0, 100.0);
    box->setDecimals(2);
    box->setSuffix(QStringLiteral("%"));
    return box;
}

TokenRule RuleDialog::rule() const
{
    TokenRule rule;
    rule.min_score = bound_if(min_score_box, double(min_score->value()));
    rule.min_liquidity = bound_if(min_liquidity_box, min_liquidity->value());
    rule.min_holders = bound_if(min_holders_box, std::int64_t(min_holders->value()));
    // Bounds typed the wrong way round still mean the range between them.
    const double low = std::min(market_cap_low->value(), market_cap_high->value());
    const double high = std::max(market_cap_low->value(), market_cap_high->value());
    rule.market_cap = bound_if(market_cap_box, MarketCapRange { low, high });
    rule.max_top10_share = bound_if(max_top10_box, share_from_percent(max_top10->value()));
    rule.max_insider_share = bound_if(max_insider_box, share_from_percent(max_insider->value()));
    rule.max_sniper_share = bound_if(max_sniper_box, share_from_percent(max_sniper->value()));
    rule.requires_social_link = social_link_box->isChecked();
    rule.excludes_dev_sold_out = excludes_dev_sold_out_box->isChecked();
    rule.max_dev_share = bound_if(max_dev_box, share_from_percent(max_dev->value()));
    rule.max_bundler_share = bound_if(max_bundler_box, share_from_percent(max_bundler->value()));
    rule.max_new_wallet_share
        = bound_if(max_new_wallet_box, share_from_percent(max_new_wallet->value()));
    rule.min_kol_share = bound_if(min_kol_box, share_from_percent(min_kol->value()));
    rule.min_dev_fills = bound_if(min_dev_fills_box, std::int64_t(min_dev_fills->value()));
    rule.excludes_wash_trading = excludes_wash_trading_box->isChecked();
    rule.max_tax = bound_if(max_tax_box, share_from_percent(max_tax->value()));
    rule.excludes_copycats = excludes_copycats_box->isChecked();
    rule.max_same_creator = bound_if(max_same_creator_box, std::int64_t(max_same_creator->value()));
    return rule;
}

void RuleDialog::set_rule(const TokenRule& rule)
{
    show_bound(min_score_box, min_score, rule.min_score);
    show_bound(min_liquidity_box, min_liquidity, rule.min_liquidity);
    show_bound(min_holders_box, min_holders, rule.min_holders);
    market_cap_box->setChecked(rule.market_cap.has_value());
    if (rule.market_cap) {
        market_cap_low->setValue(rule.market_cap->low);
        market_cap_high->setValue(rule.market_cap->high);
    }
    show_share(max_top10_box, max_top10, rule.max_top10_share);
    show_share(max_insider_box, max_insider, rule.max_insider_share);
    show_share(max_sniper_box, max_sniper, rule.max_sniper_share);
    social_link_box->setChecked(rule.requires_social_link);
    excludes_dev_sold_out_box->setChecked(rule.excludes_dev_sold_out);
    show_share(max_dev_box, max_dev, rule.max_dev_share);
    show_share(max_bundler_box, max_bundler, rule.max_bundler_share);
    show_share(max_new_wallet_box, max_new_wallet, rule.max_new_wallet_share);
    show_share(min_kol_box, min_kol, rule.min_kol_share);
    show_bound(min_dev_fills_box, min_dev_fills, rule.min_dev_fills);
    excludes_wash_trading_box->setChecked(rule.excludes_wash_trading);
    show_share(max_tax_box, max_tax, rule.max_tax);
    excludes_copycats_box->setChecked(rule.excludes_copycats);
    show_bound(max_same_creator_box, max_same_creator, rule.max_same_creator);
}

}  // namespace monitor
