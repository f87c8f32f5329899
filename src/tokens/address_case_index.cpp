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

}  // namespace

std::size_t AddressCaseIndex::FoldedHash::operator()(std::string_view text) const
{
    // FNV-1a over the folded bytes.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(fold_ascii(c));
        hash *= 1099511628211ull;
    }
    return static_cast<std::size_t>(hash);
}

bool AddressCaseIndex::FoldedEqual::equal(std::string_view left, std::string_view right)
{
    return std::equal(left.begin(), left.end(), right.begin(), right.end(),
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
    if (non_ascii_.erase(&address) > 0)
        return;
    auto [first, last] = ascii_.equal_range(&address);
    const auto same = std::find(first, last, &address);
    if (same != last)
        ascii_.erase(same);
}

std::vector<const std::string*> AddressCaseIndex::candidates(std::string_view key) const
{
    std::vector<const std::string*> found(non_ascii_.begin(), non_ascii_.end());
    const auto [first, last] = ascii_.equal_range(key);
    found.insert(found.end(), first, last);
    return found;
}

}  // namespace monitor
