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
    if (!std::isfinite(progress))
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
    place.entry = next_entry_++;
    place.stage = static_cast<std::uint8_t>(*stage);
    recent.emplace_hint(recent.end(), std::uint64_t { place.entry }, Slot { address, now });
    if (recent.size() > RECENT_STAGE_ENTRIES)
        recent.erase(recent.begin());
    ++counts_[index];
}

void StageIndex::forget(StagePlace& place)
{
    if (const std::optional<TokenStage> stage = place.current()) {
        const auto index = static_cast<std::size_t>(*stage);
        recent_[index].erase(place.entry);
        --counts_[index];
    }
    place.stage = StagePlace::NONE;
}

bool StageIndex::is_kept(const StagePlace& place) const
{
    const std::optional<TokenStage> stage = place.current();
    return stage && recent_[static_cast<std::size_t>(*stage)].contains(place.entry);
}

bool StageIndex::keep_older(StagePlace& place, const std::string& address)
{
    const std::optional<TokenStage> stage = place.current();
    if (!stage || is_kept(place))
        return true;
    Recent& recent = recent_[static_cast<std::size_t>(*stage)];
    if (recent.size() >= RECENT_STAGE_ENTRIES)
        return false;
    place.entry = next_older_entry_--;
    recent.emplace_hint(recent.begin(), std::uint64_t { place.entry }, Slot { address, NAN });
    return true;
}

std::optional<StageIndex::Entry> StageIndex::entry_of(const StagePlace& place) const
{
    const std::optional<TokenStage> stage = place.current();
    if (!stage)
        return std::nullopt;
    const Recent& recent = recent_[static_cast<std::size_t>(*stage)];
    const auto slot = recent.find(place.entry);
    if (slot == recent.end() || std::isnan(slot->second.entered))
        return Entry { *stage, std::nullopt };
    return Entry { *stage, slot->second.entered };
}

}  // namespace monitor
