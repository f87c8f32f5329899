/*
 * Turns one raw stream message into at most one call on the owner. Parsing comes first, then a
 * check of the top level, then the routing decision; only after that is the batch moved out of the
 * message and handed over. An ignored message reaches no handler, and a failure at any step leaves
 * as an exception.
 */
#include "stream/stream_message_router.h"

#include "stream/bounded_message_parse.h"
#include "stream/market_protocol.h"
#include "stream/stream_owner.h"
#include "tokens/token_values.h"

#include <stdexcept>
#include <utility>

namespace monitor {

namespace {

const std::string& stream_name_text(const nlohmann::json& name)
{
    if (!name.is_string()) {
        throw std::runtime_error(std::string("stream name must be a string, got ")
            + name.type_name() + ": " + describe(name));
    }
    return name.get_ref<const std::string&>();
}

}  // namespace

nlohmann::json stream_name_of(const nlohmann::json& message)
{
    const auto c = message.find(market_protocol::CHANNEL_KEY);
    if (c != message.end() && is_truthy(*c)) {
        return *c;
    }
    const auto stream = message.find(market_protocol::STREAM_KEY);
    if (stream != message.end()) {
        return *stream;
    }
    return std::string();
}

StreamRoute route_of(const nlohmann::json& message)
{
    if (!message.contains(market_protocol::DATA_KEY)) {
        return StreamRoute::Ignored;
    }
    // A local copy that must outlive both searches below, because `text` refers into it.
    const nlohmann::json name = stream_name_of(message);
    const std::string& text = stream_name_text(name);
    if (text.find(market_protocol::NEW_TOKENS_WORD) != std::string::npos) {
        return StreamRoute::NewTokens;
    }
    if (text.find(market_protocol::UPDATE_TOKENS_WORD) != std::string::npos) {
        return StreamRoute::UpdateTokens;
    }
    return StreamRoute::Ignored;
}

StreamRoute dispatch_stream_message(const QByteArray& utf8, StreamOwner& owner)
{
    nlohmann::json message
        = parse_bounded_message(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    // Without this check an array or a number would merely lack "d" and be ignored in silence.
    if (!message.is_object()) {
        throw std::runtime_error(
            std::string("message must be a JSON object, got ") + message.type_name());
    }
    // Decided while the message is still whole. Either token route implies that "d" exists, so
    // at() below finds it.
    const StreamRoute route = route_of(message);
    // The batch moves on: the store keeps its elements rather than copies.
    if (route == StreamRoute::NewTokens) {
        owner.handle_new_tokens(std::move(message.at(market_protocol::DATA_KEY)));
    } else if (route == StreamRoute::UpdateTokens) {
        owner.handle_update_tokens(std::move(message.at(market_protocol::DATA_KEY)));
    }
    return route;
}

}  // namespace monitor
