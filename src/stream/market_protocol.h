#pragma once

// The market stream's wire protocol, in one place for the client, its router
// and the stream simulator, so that none of them can drift from the others.
// Plain C++: the simulator's market model uses it without Qt.

#include <string>
#include <string_view>

namespace monitor::market_protocol {

// The two streams subscribed on every connection; 56 is BNB Smart Chain's chain id.
inline constexpr char NEW_TOKENS_STREAM[] = "w3w@pulse-rank@56_new_tokens";
inline constexpr char UPDATE_TOKENS_STREAM[] = "w3w@pulse-rank@56_update_tokens";

// A message is routed by the first of these words that its stream name contains.
inline constexpr char NEW_TOKENS_WORD[] = "new_tokens";
inline constexpr char UPDATE_TOKENS_WORD[] = "update_tokens";

// Envelope members: the stream name is "c" when that is truthy, else "stream";
// "d" carries the batch of token records.
inline constexpr char CHANNEL_KEY[] = "c";
inline constexpr char STREAM_KEY[] = "stream";
inline constexpr char DATA_KEY[] = "d";

// The endpoint's path and query; the host is a build setting.
inline constexpr char ENDPOINT_PATH[] = "/ws";
inline constexpr char ENDPOINT_QUERY[] = "meme";

inline constexpr char METHOD_KEY[] = "method";
inline constexpr char PARAMS_KEY[] = "params";
inline constexpr char SUBSCRIPTION_METHOD[] = "SUBSCRIPTION";

// {"method": "SUBSCRIPTION", "params": ["<stream>"]} with exactly these
// separators. Stream names are plain ASCII without quotes or backslashes, so
// nothing needs escaping.
inline std::string subscription_text(std::string_view stream)
{
    std::string text;
    text.reserve(64 + stream.size());
    text.append("{\"").append(METHOD_KEY).append("\": \"").append(SUBSCRIPTION_METHOD);
    text.append("\", \"").append(PARAMS_KEY).append("\": [\"").append(stream).append("\"]}");
    return text;
}

}  // namespace monitor::market_protocol
