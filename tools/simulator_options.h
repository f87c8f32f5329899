#pragma once

#include "market/market_model.h"
#include "server/simulator_server.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace simulator {

struct SimulatorOptions {
    quint16 port = 0;
    std::uint64_t seed = 0;
    qint64 start_ms = 0;  // the market's clock at the end of its warm-up
    double warmup_minutes = 30.0;
    market::MarketRates rates;
    ServerOptions server;
    double duration_seconds = 0.0;  // 0: until stopped
    double feed_seconds = 0.0;  // then no more messages, connections kept; 0: no end
    QString stats_file;
    int print_messages = 0;  // above 0: print that many messages and exit, no server
    // Set when --help was given: the usage text to print; nothing else is read.
    QString help_text;
};

// Reads the command line. On a mistake, returns nullopt and says why in `error`.
std::optional<SimulatorOptions> parse_simulator_options(
    const QStringList& arguments, QString& error);

}  // namespace simulator
