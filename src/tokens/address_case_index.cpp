#include "tokens/address_case_index.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

namespace monitor {

namespace {

char fold_ascii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ull;

std::uint64_t repeated(unsigned char byte)
{
    return 0x0101010101010101ull * byte;
}

// The ASCII capitals among eight bytes turned into small letters, eight at
// a time: a byte's high bit marks it at or above 'A' and not above 'Z'.
std::uint64_t folded_word(std::uint64_t word)
{
    const std::uint64_t low_bits = word & ~HIGH_BITS;
    const std::uint64_t from_a = low_bits + repeated(0x80 - 'A');
    const std::uint64_t beyond_z = low_bits + repeated(0x80 - 'Z' - 1);
    const std::uint64_t capitals = from_a & ~beyond_z & ~word & HIGH_BITS;
    return word | (capitals >> 2);
}

// A hash of the text with its ASCII letters folded, eight bytes at a time,
// or nothing when a byte lies outside ASCII.
std::optional<std::uint64_t> ascii_folded_hash(std::string_view text)
{
    std::uint64_t hash = text.size() * 0x9e3779b97f4a7c15ull;
    std::uint64_t any_high = 0;
    for (std::size_t i = 0; i < text.size(); i += sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + i, std::min(sizeof word, text.size() - i));
        any_high |= word;
        hash = (hash ^ folded_word(word)) * 0xff51afd7ed558ccdull;
        hash ^= hash >> 32;
    }
    if (any_high & HIGH_BITS)
        return std::nullopt;
    return hash;
}

bool folded_equal(std::string_view left, std::string_view right)
{
    return std::equal(left.begin(), left.end(), right.begin(), right.end(),
        [](char a, char b) { return fold_ascii(a) == fold_ascii(b); });
}

}  // namespace

void AddressCaseIndex::add(const std::string& address)
{
    if (const auto hash = ascii_folded_hash(address))
        ascii_.insert(*hash, &address);
    else
        non_ascii_.insert(&address);
}

void AddressCaseIndex::remove(const std::string& address)
{
    const auto hash = ascii_folded_hash(address);
    if (!hash) {
        non_ascii_.erase(&address);
        return;
    }
    const auto filed
        = ascii_.find(*hash, [&](const std::string& entry) { return &entry == &address; });
    if (filed != nullptr)
        ascii_.erase(filed);
}

// A key outside ASCII folds equal to no ASCII address.
std::vector<const std::string*> AddressCaseIndex::candidates(std::string_view key) const
{
    std::vector<const std::string*> found(non_ascii_.begin(), non_ascii_.end());
    if (const auto hash = ascii_folded_hash(key)) {
        ascii_.for_each_under(*hash, [&](const std::string& address) {
            if (folded_equal(key, address))
                found.push_back(&address);
        });
    }
    return found;
}

}  // namespace monitor
