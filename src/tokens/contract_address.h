#pragma once

#include <string_view>

namespace monitor {

// Whether `text` has the form of a contract address, "0x" and 40 ASCII
// hexadecimal digits of either case, and nothing else. Only such a text is
// copied, opened as a page or sent to BscScan; any other is only shown.
bool is_contract_address(std::string_view text);

}  // namespace monitor
