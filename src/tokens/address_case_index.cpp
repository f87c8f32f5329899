/*
 * Finds filed addresses that may equal a key when ASCII letter case is ignored. It keeps pointers,
 * not copies, so a string must stay in place and unchanged from add to remove. ASCII addresses are
 * looked up by folded hash and equality; the others are kept apart and returned for every key, so
 * a candidate is not yet a match.
 */
#include "tokens/address_case_index.h"

#include <algorithm>

namespace monitor {

namespace {

char fold_ascii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool is_ascii(std::string_view text)
{
    // Where char is signed, byte 0xC3 would be -61 without the cast and pass as ASCII.
    return std::all_of(
        text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

// FNV-1a over the folded bytes.
std::size_t AddressCaseIndex::FoldedHash::operator()(const std::string* address) const
{
    // Must fold as FoldedEqual does, or equal addresses could hash apart and be missed.
    std::size_t hash = 14695981039346656037ull;
    for (const char c : *address)
        hash = (hash ^ static_cast<unsigned char>(fold_ascii(c))) * 1099511628211ull;
    return hash;
}

bool AddressCaseIndex::FoldedEqual::operator()(
    const std::string* left, const std::string* right) const
{
    return std::equal(left->begin(), left->end(), right->begin(), right->end(),
        [](char a, char b) { return fold_ascii(a) == fold_ascii(b); });
}

void AddressCaseIndex::add(const std::string& address)
{
    if (is_ascii(address))
        ascii_.insert(&address);
    else
        non_ascii_.insert(&address);
}

void AddressCaseIndex::remove(const std::string& address)
{
    if (!is_ascii(address)) {
        non_ascii_.erase(&address);
        return;
    }
    // 0xAB and 0xab fall in one range; comparing pointers erases only the string that was passed.
    const auto [first, last] = ascii_.equal_range(&address);
    const auto filed = std::find(first, last, &address);
    if (filed != last)
        ascii_.erase(filed);
}

// A key outside ASCII folds equal to no ASCII address.
std::vector<const std::string*> AddressCaseIndex::candidates(std::string_view key) const
{
    std::vector<const std::string*> found(non_ascii_.begin(), non_ascii_.end());
    if (is_ascii(key)) {
        const std::string probe(key);
        const auto [first, last] = ascii_.equal_range(&probe);
        found.insert(found.end(), first, last);
    }
    return found;
}

}  // namespace monitor
