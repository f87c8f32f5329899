#pragma once

#include <memory>

#include <nlohmann/json.hpp>

namespace monitor {

// One token: the object received from the stream, enriched in place with the
// monitor's annotations and shared by every holder, never copied.
using TokenRecord = std::shared_ptr<nlohmann::json>;

}  // namespace monitor
