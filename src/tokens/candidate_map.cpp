#include "tokens/candidate_map.h"

#include <cmath>

#include "tokens/token_keys.h"
#include "tokens/token_values.h"

namespace monitor {

namespace {

const nlohmann::json ZERO = 0;

FieldValue score_of(const CompactRecord& record)
{
    return field_or(record, SCORE_KEY, ZERO);
}

// The message of a score that the ordering rule cannot read, if it cannot.
std::optional<std::string> unreadable_message(const FieldValue& score)
{
    try {
        ordering_value(score);
    } catch (const ConversionError& failure) {
        return failure.what();
    }
    return std::nullopt;
}

struct Rank {
    double score = 0.0;
    bool unreadable = false;
};

// The ranking's key: a score that is not a number (or a boolean), and NaN,
// rank as 0.
Rank rank_of(const CompactRecord& record)
{
    const FieldValue score = score_of(record);
    if (!score.is_number() && !score.is_boolean())
        return { 0.0, unreadable_message(score).has_value() };
    const double value = ordering_value(score);
    return { std::isnan(value) ? 0.0 : value, false };
}

}  // namespace

void CandidateMap::Order::file(Slot* slot)
{
    ranked.insert(slot);
    if (slot->unreadable)
        unreadable.insert(slot);
}

void CandidateMap::Order::file_last(Slot* slot)
{
    ranked.insert(ranked.end(), slot);
    if (slot->unreadable)
        unreadable.insert(slot);
}

void CandidateMap::Order::unfile(Slot* slot)
{
    ranked.erase(slot);
    unreadable.erase(slot);
}

void CandidateMap::Order::clear()
{
    ranked.clear();
    unreadable.clear();
}

CandidateMap::const_iterator CandidateMap::find(std::string_view address) const
{
    const auto hit = index_.find(address);
    return hit == index_.end() ? entries_.end() : const_iterator(hit->second.entry);
}

void CandidateMap::file(Slot& slot)
{
    all_.file(&slot);
    if (slot.passes && !everyone_passes_)
        passing_.file(&slot);
}

void CandidateMap::unfile(Slot& slot)
{
    all_.unfile(&slot);
    if (slot.passes && !everyone_passes_)
        passing_.unfile(&slot);
}

// The orders are touched only when the rank or the judgement changed.
bool CandidateMap::restand(Slot& slot, bool passes)
{
    const Rank rank = rank_of(*slot.entry->second);
    const bool started_passing = passes && !slot.passes;
    if (rank.score == slot.score && rank.unreadable == slot.unreadable && passes == slot.passes)
        return false;
    unfile(slot);
    slot.score = rank.score;
    slot.unreadable = rank.unreadable;
    slot.passes = passes;
    file(slot);
    return started_passing;
}

bool CandidateMap::insert_or_assign(std::string_view address, TokenRecord record, bool passes)
{
    if (const auto hit = index_.find(address); hit != index_.end()) {
        hit->second.entry->second = std::move(record);
        return restand(hit->second, passes);
    }
    entries_.emplace_back(std::string(address), std::move(record));
    const auto entry = std::prev(entries_.end());
    try {
        const Rank rank = rank_of(*entry->second);
        Slot& slot = index_
                         .emplace(entry->first,
                             Slot { entry, next_admission_, rank.score, rank.unreadable, passes })
                         .first->second;
        try {
            file(slot);
        } catch (...) {
            unfile(slot);
            index_.erase(entry->first);
            throw;
        }
    } catch (...) {
        entries_.pop_back();
        throw;
    }
    ++next_admission_;
    return passes;
}

bool CandidateMap::refile(std::string_view address, bool passes)
{
    const auto hit = index_.find(address);
    return hit != index_.end() && restand(hit->second, passes);
}

void CandidateMap::erase(std::string_view address)
{
    const auto hit = index_.find(address);
    if (hit == index_.end())
        return;
    unfile(hit->second);
    const Entries::iterator entry = hit->second.entry;
    index_.erase(hit);
    entries_.erase(entry);
}

bool CandidateMap::passes(std::string_view address) const
{
    const auto hit = index_.find(address);
    return hit != index_.end() && hit->second.passes;
}

std::optional<std::string> CandidateMap::first_unreadable_score(bool passing_only) const
{
    const auto& unreadable = order(passing_only).unreadable;
    if (unreadable.empty())
        return std::nullopt;
    return unreadable_message(score_of(*(*unreadable.begin())->entry->second));
}

}  // namespace monitor
