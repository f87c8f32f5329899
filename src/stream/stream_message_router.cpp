#include "stream/stream_message_router.h"

#include "stream/bounded_message_parse.h"
#include "stream/market_protocol.h"
#include "stream/stream_owner.h"
#include "tokens/token_values.h"

#include <stdexcept>
#include <utility>

namespace monitor {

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
