#pragma once

#include <string>

namespace market {

// An amount or price as the service writes it: a decimal text without an
// exponent, with up to `significant` significant digits and no trailing zeros
// ("0.00000412345", "18234.5", "0").
std::string amount_text(double value, int significant = 10);

}  // namespace market
