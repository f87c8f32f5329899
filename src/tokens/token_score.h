#pragma once

#include <nlohmann/json.hpp>

#include "record/compact_record.h"

namespace monitor {

// Potential score of a token from 0 to 100. Reads the record only; throws
// ConversionError for a value that the score cannot read outside its guarded
// step.
double compute_token_score_100(const nlohmann::json& record);
double compute_token_score_100(const CompactRecord& record);

}  // namespace monitor
