#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "record/field_value.h"

namespace monitor {

// How many tokens still in the pool share a token's name and its creator,
// counting it: 1 for the first of its name (the original), n for the n-th.
// None where the record gives nothing to compare (no name or symbol, no
// creator) or the token is not indexed.
struct PoolCounts {
    std::optional<std::uint32_t> same_name;
    std::optional<std::uint32_t> same_creator;
    bool operator==(const PoolCounts&) const = default;
};

// The pool's tokens by normalised name and symbol (one key space: a copy
// often takes the original's symbol for its name) and by `devAddress`, in
// the order they entered. Counts are read live, so they fall as earlier
// tokens leave. Names and creators are kept as 64-bit digests (two different
// names share one about once in 10^8 full pools), each entry 48 bytes.
class PoolNameIndex {
public:
    void reserve(std::size_t tokens);

    // `address` must be the pool's key and stay alive until forgotten (a
    // lookup may use any equal text); the
    // record's name, symbol and creator are read now and must be the same
    // when the token is forgotten (forget it before they change, add it
    // again after, with the arrival forget returned).
    void add(const std::string& address, const FieldValue& record);
    void add(const std::string& address, const FieldValue& record, std::uint64_t arrival);
    // Forgets the token; returns its arrival, none when it was not indexed.
    // Each token whose count fell (it came later under a shared name or
    // creator) is appended to `counts_fell`.
    std::optional<std::uint64_t> forget(const std::string& address, const FieldValue& record,
        std::vector<const std::string*>* counts_fell = nullptr);
    // The tokens that came later than `address` under its name or creator.
    void later_tokens(const std::string& address, const FieldValue& record,
        std::vector<const std::string*>& later) const;

    PoolCounts counts(const std::string& address, const FieldValue& record) const;

    // Entries in all, for tests and the benchmark: one per name key and creator.
    std::size_t entries() const { return names_.size() + creators_.size(); }

private:
    struct Member {
        const std::string* address;
        std::uint64_t arrival;
    };
    using Groups = std::unordered_multimap<std::uint64_t, Member>;
    struct Keys {
        std::optional<std::uint64_t> name;
        std::optional<std::uint64_t> symbol;  // none when the same as the name
        std::optional<std::uint64_t> creator;
    };
    static Keys keys_of(const FieldValue& record);
    static std::optional<std::uint64_t> arrival_in(
        const Groups& groups, std::uint64_t key, const std::string& address);
    static void erase(Groups& groups, std::uint64_t key, const std::string& address);
    static void collect_later(const Groups& groups, std::uint64_t key, std::uint64_t arrival,
        std::vector<const std::string*>& later);

    Groups names_;
    Groups creators_;
    std::uint64_t next_arrival_ = 0;
};

}  // namespace monitor
