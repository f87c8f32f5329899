#pragma once

#include <optional>

#include "tokens/token_rule.h"

#include <QString>

class QSettings;

namespace monitor {

// The rule in the settings' "rule" group: one key per condition that is set,
// none for a condition that is off.
void write_rule(QSettings& settings, const TokenRule& rule);

// The rule the group holds, or nothing when a value is not a number, out of
// its range (a score over 100, a share over 1, a negative amount), or half of
// a market-cap range.
std::optional<TokenRule> read_rule(const QSettings& settings);

// A switch's value as written: "true" or "false"; anything else is nothing.
std::optional<bool> read_switch(const QSettings& settings, const QString& key);

}  // namespace monitor
