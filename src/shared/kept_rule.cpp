#include "kept_rule.h"

#include <cmath>
#include <limits>

#include <QLocale>
#include <QSettings>

namespace monitor {

namespace {

const QString MIN_SCORE = QStringLiteral("rule/min_score");
const QString MIN_LIQUIDITY = QStringLiteral("rule/min_liquidity");
const QString MIN_HOLDERS = QStringLiteral("rule/min_holders");
const QString MARKET_CAP_LOW = QStringLiteral("rule/market_cap_low");
const QString MARKET_CAP_HIGH = QStringLiteral("rule/market_cap_high");
const QString MAX_TOP10_SHARE = QStringLiteral("rule/max_top10_share");
const QString MAX_INSIDER_SHARE = QStringLiteral("rule/max_insider_share");
const QString MAX_SNIPER_SHARE = QStringLiteral("rule/max_sniper_share");
const QString REQUIRES_SOCIAL_LINK = QStringLiteral("rule/requires_social_link");
const QString EXCLUDES_DEV_SOLD_OUT = QStringLiteral("rule/excludes_dev_sold_out");
const QString MAX_DEV_SHARE = QStringLiteral("rule/max_dev_share");
const QString MAX_BUNDLER_SHARE = QStringLiteral("rule/max_bundler_share");
const QString MAX_NEW_WALLET_SHARE = QStringLiteral("rule/max_new_wallet_share");
const QString MIN_KOL_SHARE = QStringLiteral("rule/min_kol_share");
const QString MIN_DEV_FILLS = QStringLiteral("rule/min_dev_fills");
const QString EXCLUDES_WASH_TRADING = QStringLiteral("rule/excludes_wash_trading");
const QString MAX_TAX = QStringLiteral("rule/max_tax");
const QString EXCLUDES_COPYCATS = QStringLiteral("rule/excludes_copycats");
const QString MAX_SAME_CREATOR = QStringLiteral("rule/max_same_creator");

constexpr double NO_LIMIT = std::numeric_limits<double>::max();

// The shortest text that reads back as the same double.
QString number_text(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

void write_number_if_set(
    QSettings& settings, const QString& key, const std::optional<double>& value)
{
    if (value)
        write_number(settings, key, *value);
}

void write_count_if_set(
    QSettings& settings, const QString& key, const std::optional<std::int64_t>& value)
{
    if (value)
        settings.setValue(key, QString::number(*value));
}

void write_flag_if_set(QSettings& settings, const QString& key, bool value)
{
    if (value)
        settings.setValue(key, QStringLiteral("true"));
}

void write_mark_conditions(QSettings& settings, const TokenRule& rule)
{
    write_flag_if_set(settings, EXCLUDES_DEV_SOLD_OUT, rule.excludes_dev_sold_out);
    write_number_if_set(settings, MAX_DEV_SHARE, rule.max_dev_share);
    write_number_if_set(settings, MAX_BUNDLER_SHARE, rule.max_bundler_share);
    write_number_if_set(settings, MAX_NEW_WALLET_SHARE, rule.max_new_wallet_share);
    write_number_if_set(settings, MIN_KOL_SHARE, rule.min_kol_share);
    write_count_if_set(settings, MIN_DEV_FILLS, rule.min_dev_fills);
    write_flag_if_set(settings, EXCLUDES_WASH_TRADING, rule.excludes_wash_trading);
    write_number_if_set(settings, MAX_TAX, rule.max_tax);
    write_flag_if_set(settings, EXCLUDES_COPYCATS, rule.excludes_copycats);
    write_count_if_set(settings, MAX_SAME_CREATOR, rule.max_same_creator);
}

// Reads the values, each on its own: a bad one is nothing, and its key is
// noted.
class RuleReader {
public:
    RuleReader(const QSettings& settings, QStringList& bad_keys)
        : settings_(settings)
        , bad_keys_(bad_keys)
    {
    }

    std::optional<double> number(const QString& key, double low, double high)
    {
        if (!settings_.contains(key))
            return std::nullopt;
        const std::optional<double> value = read_number(settings_, key, low, high);
        if (!value)
            refuse(key);
        return value;
    }

    std::optional<std::int64_t> count(const QString& key)
    {
        if (!settings_.contains(key))
            return std::nullopt;
        bool read = false;
        const qlonglong value = settings_.value(key).toString().toLongLong(&read);
        if (!read || value < 0) {
            refuse(key);
            return std::nullopt;
        }
        return value;
    }

    bool flag(const QString& key)
    {
        if (!settings_.contains(key))
            return false;
        const std::optional<bool> value = read_switch(settings_, key);
        if (!value)
            refuse(key);
        return value.value_or(false);
    }

    bool has(const QString& key) const { return settings_.contains(key); }
    void refuse(const QString& key)
    {
        if (!bad_keys_.contains(key))
            bad_keys_.append(key);
    }

private:
    const QSettings& settings_;
    QStringList& bad_keys_;
};

void read_mark_conditions(RuleReader& reader, TokenRule& rule)
{
    rule.excludes_dev_sold_out = reader.flag(EXCLUDES_DEV_SOLD_OUT);
    rule.max_dev_share = reader.number(MAX_DEV_SHARE, 0.0, 1.0);
    rule.max_bundler_share = reader.number(MAX_BUNDLER_SHARE, 0.0, 1.0);
    rule.max_new_wallet_share = reader.number(MAX_NEW_WALLET_SHARE, 0.0, 1.0);
    rule.min_kol_share = reader.number(MIN_KOL_SHARE, 0.0, 1.0);
    rule.min_dev_fills = reader.count(MIN_DEV_FILLS);
    rule.excludes_wash_trading = reader.flag(EXCLUDES_WASH_TRADING);
    rule.max_tax = reader.number(MAX_TAX, 0.0, 1.0);
    rule.excludes_copycats = reader.flag(EXCLUDES_COPYCATS);
    rule.max_same_creator = reader.count(MAX_SAME_CREATOR);
    // The first of a creator's tokens is the first: no bound below it.
    if (rule.max_same_creator && *rule.max_same_creator < 1) {
        reader.refuse(MAX_SAME_CREATOR);
        rule.max_same_creator.reset();
    }
}

}  // namespace

void write_number(QSettings& settings, const QString& key, double value)
{
    settings.setValue(key, number_text(value));
}

std::optional<double> read_number(
    const QSettings& settings, const QString& key, double low, double high)
{
    bool read = false;
    const double value = settings.value(key).toString().toDouble(&read);
    if (!read || !std::isfinite(value) || value < low || value > high)
        return std::nullopt;
    return value;
}

void write_rule(QSettings& settings, const TokenRule& rule)
{
    settings.remove(QStringLiteral("rule"));
    write_number_if_set(settings, MIN_SCORE, rule.min_score);
    write_number_if_set(settings, MIN_LIQUIDITY, rule.min_liquidity);
    if (rule.min_holders)
        settings.setValue(MIN_HOLDERS, QString::number(*rule.min_holders));
    if (rule.market_cap) {
        write_number_if_set(settings, MARKET_CAP_LOW, rule.market_cap->low);
        write_number_if_set(settings, MARKET_CAP_HIGH, rule.market_cap->high);
    }
    write_number_if_set(settings, MAX_TOP10_SHARE, rule.max_top10_share);
    write_number_if_set(settings, MAX_INSIDER_SHARE, rule.max_insider_share);
    write_number_if_set(settings, MAX_SNIPER_SHARE, rule.max_sniper_share);
    write_flag_if_set(settings, REQUIRES_SOCIAL_LINK, rule.requires_social_link);
    write_mark_conditions(settings, rule);
}

std::optional<TokenRule> read_rule(const QSettings& settings)
{
    QStringList bad_keys;
    TokenRule rule = read_rule_by_key(settings, bad_keys);
    if (!bad_keys.isEmpty())
        return std::nullopt;
    return rule;
}

TokenRule read_rule_by_key(const QSettings& settings, QStringList& bad_keys)
{
    RuleReader reader(settings, bad_keys);
    TokenRule rule;
    rule.min_score = reader.number(MIN_SCORE, 0.0, 100.0);
    rule.min_liquidity = reader.number(MIN_LIQUIDITY, 0.0, NO_LIMIT);
    rule.min_holders = reader.count(MIN_HOLDERS);
    const std::optional<double> low = reader.number(MARKET_CAP_LOW, 0.0, NO_LIMIT);
    const std::optional<double> high = reader.number(MARKET_CAP_HIGH, 0.0, NO_LIMIT);
    if (low && high && *low <= *high) {
        rule.market_cap = MarketCapRange { *low, *high };
    } else {
        for (const QString& key : { MARKET_CAP_LOW, MARKET_CAP_HIGH }) {
            if (reader.has(key))
                reader.refuse(key);
        }
    }
    rule.max_top10_share = reader.number(MAX_TOP10_SHARE, 0.0, 1.0);
    rule.max_insider_share = reader.number(MAX_INSIDER_SHARE, 0.0, 1.0);
    rule.max_sniper_share = reader.number(MAX_SNIPER_SHARE, 0.0, 1.0);
    rule.requires_social_link = reader.flag(REQUIRES_SOCIAL_LINK);
    read_mark_conditions(reader, rule);
    return rule;
}

std::optional<bool> read_switch(const QSettings& settings, const QString& key)
{
    const QString text = settings.value(key).toString();
    if (text == QStringLiteral("true"))
        return true;
    if (text == QStringLiteral("false"))
        return false;
    return std::nullopt;
}

}  // namespace monitor
