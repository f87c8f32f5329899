#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "tokens/token_record.h"

namespace monitor {

// The ranking's candidates by address, in the order they were admitted:
// the ranking breaks equal scores by that order. Assigning to an address
// that is present keeps its place; erasing it and admitting it again puts
// it at the end. Iteration yields [address, record] pairs.
//
// Next to that order the map keeps the candidates ranked as the ranking
// ranks them (score highest first, then admission), all of them and those
// that pass the trader's rule, so the best few are read without a sort.
// Each entry's rank is read from its record when it is filed: whoever
// writes the score or a field the rule reads files the entry again.
class CandidateMap {
public:
    using value_type = std::pair<const std::string, TokenRecord>;
    using Entries = std::list<value_type>;
    using const_iterator = Entries::const_iterator;

    CandidateMap() = default;
    // The index and the orders point into the entries.
    CandidateMap(const CandidateMap&) = delete;
    CandidateMap& operator=(const CandidateMap&) = delete;

    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    const_iterator find(std::string_view address) const;
    bool contains(std::string_view address) const { return index_.contains(address); }

    // Admits or re-points `address`, reading its rank from `record`, with
    // `passes` its judgement under the rule (always true under a rule that
    // every token passes, see rejudge). Returns whether the candidate
    // passes now and did not before (a newcomer that passes included).
    bool insert_or_assign(std::string_view address, TokenRecord record, bool passes = true);
    // Reads the rank of the entry's record again; the same result as above.
    // An address that is not a candidate is left alone.
    bool refile(std::string_view address, bool passes);
    void erase(std::string_view address);

    // Judges every candidate again with `judge(address, record)`. Under a rule that
    // every token passes (`everyone_passes`) no second order is kept: it
    // would be a copy of the first.
    template <typename Judge>
    void rejudge(Judge judge, bool everyone_passes)
    {
        passing_.clear();
        everyone_passes_ = everyone_passes;
        for (Slot* slot : all_.ranked) {
            slot->passes = everyone_passes || judge(slot->entry->first, *slot->entry->second);
            if (slot->passes && !everyone_passes)
                passing_.file_last(slot);
        }
    }

    bool passes(std::string_view address) const;
    std::size_t passing_count() const { return order(true).ranked.size(); }

    // Calls `visit(entry)` on the candidates best first (only those that
    // pass with `passing_only`) until it returns false.
    template <typename Visit>
    void visit_ranked(bool passing_only, Visit visit) const
    {
        for (const Slot* slot : order(passing_only).ranked) {
            if (!visit(*slot->entry))
                return;
        }
    }

    // The message of the first score, in admission order, that cannot be
    // read as a number (it ranks as 0); among those that pass with
    // `passing_only`.
    std::optional<std::string> first_unreadable_score(bool passing_only) const;

private:
    struct Slot {
        Entries::iterator entry;
        std::uint64_t admitted = 0;
        double score = 0.0;
        bool unreadable = false;
        bool passes = false;
    };
    struct ByRank {
        bool operator()(const Slot* left, const Slot* right) const
        {
            return left->score != right->score ? left->score > right->score
                                               : left->admitted < right->admitted;
        }
    };
    struct ByAdmission {
        bool operator()(const Slot* left, const Slot* right) const
        {
            return left->admitted < right->admitted;
        }
    };
    struct Order {
        std::set<Slot*, ByRank> ranked;
        std::set<Slot*, ByAdmission> unreadable;
        void file(Slot* slot);
        // For a slot that ranks after every one filed so far.
        void file_last(Slot* slot);
        void unfile(Slot* slot);
        void clear();
    };

    const Order& order(bool passing_only) const
    {
        return passing_only && !everyone_passes_ ? passing_ : all_;
    }
    void file(Slot& slot);
    void unfile(Slot& slot);
    bool restand(Slot& slot, bool passes);

    Entries entries_;
    std::unordered_map<std::string_view, Slot> index_;  // views of the entries' keys
    std::uint64_t next_admission_ = 0;
    Order all_;
    Order passing_;
    bool everyone_passes_ = true;
};

}  // namespace monitor
