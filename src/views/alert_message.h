#pragma once

// What an alert says: a title naming the token (or how many), and a line for
// each of the first three tokens, best score first.

#include <cstddef>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "tokens/alert_batcher.h"
#include "tokens/token_stage.h"

namespace monitor {

inline constexpr std::size_t ALERT_BODY_LINES = 3;
// Marks at the end of an alert's line at most.
inline constexpr std::size_t ALERT_LINE_MARKS = 2;

class TokenStore;

struct AlertMessage {
    QString title;
    QStringList lines;
    // The token of the first line: what a click on the alert pins.
    QString first_address;
    // The tokens of the lines, in their order: the ones the alert names.
    std::vector<std::string> line_addresses;
    std::size_t token_count = 0;

    QString body() const { return lines.join(QLatin1Char('\n')); }
};

// "潜力币提醒: {symbol}" for one token, "潜力币提醒: {n} 个代币" for more; lines
// "{name} {symbol} · 潜力分 {score} · 市值 {cap} · 流动性 {liq} · {address} · {age}"
// in the ranking's number formats, with the address shortened to its first 6
// and last 4 characters and the age of `createTime` at `now` (seconds since
// the epoch; left out when unreadable). A score that cannot be read counts as
// 0 for the order and is left blank. Names, symbols and addresses are made
// single-line texts (names and symbols cut to 32 characters), so a token
// keeps one line with all its figures; the title is at most 64 characters.
// With a store, each line ends in the token's two riskiest marks
// (" · 开发者已清仓 刷量"), read from the pool. `batch` must not be empty.
AlertMessage alert_message(
    const std::vector<Announcement>& batch, double now, const TokenStore* store = nullptr);

// A watched token's stage alert: "自选提醒: {symbol} 即将打满" or "… 已打满",
// one line as above; a fill adds " · 打满用时 {age}", from `createTime` to
// `at`, where the creation time is known.
AlertMessage stage_alert_message(const Announcement& token, TokenStage stage, double at);

}  // namespace monitor
