#include "stream/stream_route.h"

#include "stream/market_protocol.h"
#include "tokens/token_values.h"

#include <stdexcept>
#include <string>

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

}  // namespace monitor
