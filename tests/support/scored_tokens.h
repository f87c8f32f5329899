#pragma once

// Tokens for the tables' tests, numbered so their order is easy to read.

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

namespace monitor::test {

// "0x" and `n` in 40 hex digits: a usual 42-character address.
inline std::string numbered_address(int n)
{
    char text[43];
    std::snprintf(text, sizeof text, "0x%040x", n);
    return text;
}

// A token as the stream sends one, at `address`, exclusive and half filled,
// so that it passes the score's gates once it has holders and liquidity;
// `fields` adds to or replaces what it holds.
inline nlohmann::json passing_token(
    const std::string& address, const nlohmann::json& fields = nlohmann::json::object())
{
    nlohmann::json token
        = { { "contractAddress", address }, { "exclusive", 1 }, { "progress", 0.5 } };
    token.update(fields);
    return token;
}

// An exclusive token named T<n>, symbol S<n>, that passes every gate of the
// score: 35 with 11 holders, 45 with 51, 55 with 201 and 65 with 1001.
inline nlohmann::json scored_token(int n, int holders = 11)
{
    return passing_token(numbered_address(n),
        { { "name", std::string("T").append(std::to_string(n)) },
            { "symbol", std::string("S").append(std::to_string(n)) }, { "holders", holders },
            { "liquidity", 3000 } });
}

}  // namespace monitor::test
