#pragma once

// Why a token has its potential score, as the ranking's score cell shows it
// when the pointer rests on it.

#include <vector>

#include <QString>

#include "record/field_value.h"

#include "tokens/token_score_breakdown.h"

namespace monitor {

// One part of a passed score as the tooltip and the detail window show it:
// its name, its points and the inputs that decided them (may be empty).
struct ScorePartText {
    QString name;
    QString points;
    QString inputs;

    // "社区 30（持有人 600）", or "市值 12" without inputs.
    QString line() const;
};

// The four parts of a record that passed every gate, in the score's order:
// community, market cap, activity, safety.
std::vector<ScorePartText> score_part_texts(const ScoreBreakdown& breakdown);

// Why a gated record scores 0 ("非独家"); empty when every gate passed.
QString score_gate_text(const ScoreBreakdown& breakdown);

// Points and totals as the breakdown writes them: 45, 82.5, 51.4.
QString score_points_text(double points);

// A few short lines: the total, then either the gate that stopped the record
//   "0 = 未评分：非独家"
// or each part on a line of its own
//   "82.5 ="
//   "社区 30（持有人 600）"
//   "+ 市值 12"
//   "+ 活跃 10.5（成交 5000，买/卖 30.0，×1.5）"
//   "+ 安全 30（前十 10.00%，内部 0.00%，狙击 0.00%）"
// with "，社媒 +5" after the holders when a social link earns the bonus.
QString score_breakdown_text(const ScoreBreakdown& breakdown);

// The breakdown of the record's current values. The cell shows the stored
// `score`, the last positive one, so a second line says when that is not
// what the current values give, or that the record never scored. Empty (no
// tooltip) when the score cannot be read from the record.
QString score_tooltip(const FieldValue& record);

}  // namespace monitor
