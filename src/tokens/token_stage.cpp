#include "tokens/token_stage.h"

#include <cmath>

#include "tokens/token_keys.h"
#include "tokens/token_values.h"

namespace monitor {

namespace {

// As the ranking's progress column reads it: an absent value is 0.
const FieldValue ABSENT_ZERO = FieldValue::integer(0);

}  // namespace

std::optional<TokenStage> stage_of(const FieldValue& record, double threshold)
{
    double progress = 0.0;
    try {
        progress = coerce_float(field_or(record, PROGRESS_KEY, ABSENT_ZERO));
    } catch (const ConversionError&) {
        return std::nullopt;
    }
    if (std::isnan(progress))
        return std::nullopt;
    if (progress >= 1.0)
        return TokenStage::filled;
    return progress >= threshold ? TokenStage::filling : TokenStage::fresh;
}

void StageIndex::track(const std::string& address, const FieldValue& record, double now)
{
    const std::optional<TokenStage> stage = stage_of(record, threshold_);
    const auto filed = filed_.find(address);
    if (filed != filed_.end()) {
        if (stage == filed->second.stage)
            return;
        by_entry_[static_cast<std::size_t>(filed->second.stage)].erase(filed->second.place);
        filed_.erase(filed);
    }
    if (!stage)
        return;
    const auto place = by_entry_[static_cast<std::size_t>(*stage)]
                           .insert(Slot { now, next_sequence_++, &address })
                           .first;
    filed_.emplace(address, Filed { *stage, place });
}

void StageIndex::forget(const std::string& address)
{
    const auto filed = filed_.find(address);
    if (filed == filed_.end())
        return;
    by_entry_[static_cast<std::size_t>(filed->second.stage)].erase(filed->second.place);
    filed_.erase(filed);
}

std::optional<StageIndex::Entry> StageIndex::find(std::string_view address) const
{
    const auto filed = filed_.find(address);
    if (filed == filed_.end())
        return std::nullopt;
    return Entry { filed->second.stage, filed->second.place->entered };
}

std::size_t StageIndex::size(TokenStage stage) const
{
    return by_entry_[static_cast<std::size_t>(stage)].size();
}

}  // namespace monitor
