#include "tokens/address_case_index.h"

#include <algorithm>
#include <cstdint>

namespace monitor {

namespace {

char fold_ascii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool is_ascii(std::string_view text)
{
    return std::all_of(
        text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// FNV-1a over the folded bytes.
std::uint64_t folded_hash(std::string_view text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(fold_ascii(c));
        hash *= 1099511628211ull;
    }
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
    if (is_ascii(address))
        ascii_.insert(folded_hash(address), &address);
    else
        non_ascii_.insert(&address);
}

void AddressCaseIndex::remove(const std::string& address)
{
    if (non_ascii_.erase(&address) > 0)
        return;
    const auto filed = ascii_.find(
        folded_hash(address), [&](const std::string& entry) { return &entry == &address; });
    if (filed != nullptr)
        ascii_.erase(filed);
}

std::vector<const std::string*> AddressCaseIndex::candidates(std::string_view key) const
{
    std::vector<const std::string*> found(non_ascii_.begin(), non_ascii_.end());
    ascii_.for_each_under(folded_hash(key), [&](const std::string& address) {
        if (folded_equal(key, address))
            found.push_back(&address);
    });
    return found;
}

}  // namespace monitor
