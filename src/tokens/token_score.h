#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "record/compact_record.h"

namespace monitor {

// Potential score of a token from 0 to 100. Reads the record only; throws
// ConversionError for a value that the score cannot read outside its guarded
// step.
double compute_token_score_100(const nlohmann::json& record);
double compute_token_score_100(const CompactRecord& record);

// Whether the score reads member `key` of a record: a write of any other
// member leaves the score as it was, so it need not be computed again.
bool score_reads(std::string_view key);

}  // namespace monitor
