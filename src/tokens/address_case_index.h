#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace monitor {

// The pool's addresses by their letter case folded, so a search that misses
// the exact key finds the addresses equal to it but for case without walking
// the pool. Only ASCII letters are folded here: this layer carries no Unicode
// tables, so an address with any byte outside ASCII is kept apart and always
// offered as a candidate for the caller to judge by Unicode rules.
class AddressCaseIndex {
public:
    // `address` must be the pool's key and stay alive until removed.
    // Room for `count` addresses, so that none of them makes the index rehash.
    void reserve(std::size_t count) { ascii_.reserve(count); }
    void add(const std::string& address);
    void remove(const std::string& address);

    // Every ASCII address equal to `key` when ASCII letters are folded, and
    // every address holding a byte outside ASCII. Unordered.
    std::vector<const std::string*> candidates(std::string_view key) const;

    std::size_t size() const { return ascii_.size() + non_ascii_.size(); }

private:
    // Addresses that fold alike hash alike and compare equal, so the ones a
    // key matches are one equal range.
    struct FoldedHash {
        std::size_t operator()(const std::string* address) const;
    };
    struct FoldedEqual {
        bool operator()(const std::string* left, const std::string* right) const;
    };

    std::unordered_multiset<const std::string*, FoldedHash, FoldedEqual> ascii_;
    std::unordered_set<const std::string*> non_ascii_;
};

}  // namespace monitor
