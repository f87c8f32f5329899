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

void enable_with(QCheckBox* box, QWidget* bound)
{
    bound->setEnabled(box->isChecked());
    QObject::connect(box, &QCheckBox::toggled, bound, &QWidget::setEnabled);
}

template <typename Value>
std::optional<Value> bound_if(const QCheckBox* box, Value value)
{
    return box->isChecked() ? std::optional<Value>(value) : std::nullopt;
}

template <typename Box, typename Value>
void show_bound(QCheckBox* check, Box* spin, const std::optional<Value>& bound)
{
    check->setChecked(bound.has_value());
    if (bound)
        spin->setValue(*bound);
}

void show_share(QCheckBox* check, QDoubleSpinBox* spin, const std::optional<double>& share)
{
    check->setChecked(share.has_value());
    if (share)
        spin->setValue(*share * 100.0);
}

}  // namespace

double share_from_percent(double percent)
{
    return std::round(percent * 100.0) / 10'000.0;
}

RuleDialog::RuleDialog(const TokenRule& rule, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("筛选与提醒规则"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    build_form(*grid);
    layout->addLayout(grid);

    preset_button = new QPushButton(QStringLiteral("严格防跑路"), this);
    preset_button->setToolTip(
        QStringLiteral("Top10持仓至多 30%，内部人与狙击手各至多 10%，流动性至少 10K，有社媒链接"));
    connect(
        preset_button, &QPushButton::clicked, this, [this] { set_rule(strict_anti_rug_rule()); });
    keep_settings_box = new QCheckBox(QStringLiteral("记住这些设置"), this);
    keep_settings_box->setToolTip(
        QStringLiteral("规则与开关保存在用户的配置目录中，下次启动时恢复；取消勾选即删除该文件"));
    layout->addWidget(keep_settings_box);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Explicit texts: the window is Chinese whatever the desktop's language.
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    buttons->addButton(preset_button, QDialogButtonBox::ResetRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    set_rule(rule);
}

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
    min_holders->setRange(0, std::numeric_limits<int>::max());
    min_holders->setValue(DEFAULT_MIN_HOLDERS);
    min_holders_box = add_row(grid, QStringLiteral("持有人至少"), min_holders);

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
    grid.addWidget(social_link_box, grid.rowCount(), 0, 1, 2);
}

QCheckBox* RuleDialog::add_row(QGridLayout& grid, const QString& label, QWidget* bound)
{
    auto* box = new QCheckBox(label, this);
    const int row = grid.rowCount();
    grid.addWidget(box, row, 0);
    grid.addWidget(bound, row, 1);
    enable_with(box, bound);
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
}

}  // namespace monitor
