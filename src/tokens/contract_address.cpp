#include "tokens/contract_address.h"

#include <algorithm>

namespace monitor {

namespace {

constexpr std::string_view PREFIX = "0x";
constexpr std::size_t DIGITS = 40;

bool is_hex_digit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

bool is_contract_address(std::string_view text)
{
    return text.size() == PREFIX.size() + DIGITS && text.starts_with(PREFIX)
        && std::all_of(text.begin() + PREFIX.size(), text.end(), is_hex_digit);
}

}  // namespace monitor
