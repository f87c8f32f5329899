#pragma once

#include <QtGlobal>

#include <string>
#include <unordered_set>

namespace simulator {

// The simulator's books, read by tests and by the soak run.
struct SimulatorStats {
    int connections = 0;
    int subscriptions = 0;  // connections that subscribed to both streams
    int faults_injected = 0;
    int connection_faults = 0;  // injected faults the client should not live through
    qint64 longest_reconnect_ms = 0;  // from such a fault to the next subscription
    qint64 messages_sent = 0;
    int bad_records_sent = 0;
    // Distinct contract addresses sent in well-formed records: what the
    // monitor's pool should hold.
    std::unordered_set<std::string> tokens_sent;
    // Those of them that came in new-token batches.
    std::unordered_set<std::string> new_tokens_sent;
};

}  // namespace simulator
