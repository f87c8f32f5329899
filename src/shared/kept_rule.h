#pragma once

#include <optional>

#include "tokens/token_rule.h"

#include <QString>
#include <QStringList>

class QSettings;

namespace monitor {

// The rule in the settings' "rule" group: one key per condition that is set,
// none for a condition that is off.
void write_rule(QSettings& settings, const TokenRule& rule);

// The rule the group holds, or nothing when a value is not a number, out of
// its range (a score over 100, a share over 1, a negative amount), or half of
// a market-cap range.
std::optional<TokenRule> read_rule(const QSettings& settings);

// The rule the group holds, each bad value read as its condition off and
// its key added to `bad_keys` (both halves of a market-cap range that is
// not whole or is upside down).
TokenRule read_rule_by_key(const QSettings& settings, QStringList& bad_keys);

// A number as write_number writes it: the shortest text that reads back as
// the same double.
void write_number(QSettings& settings, const QString& key, double value);
// The number under `key`, or nothing when it is not a finite number from
// `low` to `high`.
std::optional<double> read_number(
    const QSettings& settings, const QString& key, double low, double high);

// A switch's value as written: "true" or "false"; anything else is nothing.
std::optional<bool> read_switch(const QSettings& settings, const QString& key);

}  // namespace monitor
