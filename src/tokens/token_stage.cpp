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

void StageIndex::track(
    StagePlace& place, const std::string& address, const FieldValue& record, double now)
{
    const std::optional<TokenStage> stage = stage_of(record, threshold_);
    if (stage == place.current())
        return;
    forget(place);
    if (!stage)
        return;
    const auto index = static_cast<std::size_t>(*stage);
    Recent& recent = recent_[index];
    place.entry = recent.first_entry + static_cast<std::uint32_t>(recent.kept.size());
    place.stage = static_cast<std::uint8_t>(*stage);
    recent.kept.push_back(Slot { address, now });
    if (recent.kept.size() > RECENT_STAGE_ENTRIES) {
        recent.kept.pop_front();
        ++recent.first_entry;
    }
    ++counts_[index];
}

void StageIndex::forget(StagePlace& place)
{
    if (const std::optional<TokenStage> stage = place.current())
        --counts_[static_cast<std::size_t>(*stage)];
    place.stage = StagePlace::NONE;
}

std::optional<StageIndex::Entry> StageIndex::entry_of(const StagePlace& place) const
{
    const std::optional<TokenStage> stage = place.current();
    if (!stage)
        return std::nullopt;
    const Recent& recent = recent_[static_cast<std::size_t>(*stage)];
    // Entry numbers wrap: the distance from the oldest kept one says whether
    // this one is still kept.
    const std::uint32_t age = place.entry - recent.first_entry;
    if (age < recent.kept.size())
        return Entry { *stage, recent.kept[age].entered };
    return Entry { *stage, std::nullopt };
}

}  // namespace monitor
