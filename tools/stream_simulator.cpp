// stream-simulator --port <port> [options]   (--help lists them)
// A local stand-in for the market stream: a living market of meme tokens with
// the service's records and rhythm, served over ws:// or wss:// on 127.0.0.1,
// with faults injected on a schedule. Notes go to stderr; stdout carries
// only what --print or --help asks for.

#include "market/market_model.h"
#include "server/simulator_server.h"
#include "simulator_options.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>

namespace simulator {

namespace {

void note(const QString& text)
{
    std::fprintf(stderr, "stream-simulator: %s\n", qPrintable(text));
}

int print_messages(market::MarketModel& market, int how_many)
{
    int printed = 0;
    while (printed < how_many) {
        for (const market::MarketMessage& message : market.advance()) {
            if (printed == how_many)
                break;
            std::fwrite(message.text.data(), 1, message.text.size(), stdout);
            std::fputc('\n', stdout);
            ++printed;
        }
    }
    return 0;
}

void write_stats(const QString& path, const SimulatorServer& server,
    const market::MarketModel& market, qint64 elapsed_ms)
{
    const SimulatorStats& stats = server.stats();
    const nlohmann::json books = {
        { "elapsed_s", double(elapsed_ms) / 1000.0 },
        { "connections", stats.connections },
        { "subscriptions", stats.subscriptions },
        { "faults", stats.faults_injected },
        { "connection_faults", stats.connection_faults },
        { "longest_reconnect_ms", stats.longest_reconnect_ms },
        { "messages", stats.messages_sent },
        { "bad_records", stats.bad_records_sent },
        { "tokens_sent", stats.tokens_sent.size() },
        { "live_tokens", market.live_tokens() },
    };
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QByteArray::fromStdString(books.dump() + "\n"));
        file.commit();
    }
}

}  // namespace

}  // namespace simulator

int main(int argc, char* argv[])
{
    using namespace simulator;
    QCoreApplication app(argc, argv);
    QString error;
    const std::optional<SimulatorOptions> options
        = parse_simulator_options(QCoreApplication::arguments(), error);
    if (!options) {
        std::fprintf(stderr,
            "stream-simulator: %s\nusage: stream-simulator --port <port> "
            "[--seed n] [--multiplier x] [--faults list] ... (--help)\n",
            qPrintable(error));
        return 2;
    }
    if (!options->help_text.isEmpty()) {
        std::fputs(qPrintable(options->help_text), stdout);
        return 0;
    }

    const std::int64_t warmup_ms = std::int64_t(options->warmup_minutes * 60000.0);
    market::MarketModel market(options->seed, options->rates, options->start_ms - warmup_ms);
    market.run_quietly(warmup_ms);
    if (options->print_messages > 0)
        return print_messages(market, options->print_messages);

    SimulatorServer server(market, options->server);
    if (!server.listen(options->port)) {
        note(QStringLiteral("cannot listen on 127.0.0.1:%1: %2")
                 .arg(options->port)
                 .arg(server.error()));
        return 1;
    }
    note(QStringLiteral("serving %1://127.0.0.1:%2/ws?meme (seed %3, %4 live tokens)")
             .arg(options->server.tls ? QStringLiteral("wss") : QStringLiteral("ws"))
             .arg(server.port())
             .arg(options->seed)
             .arg(market.live_tokens()));

    QElapsedTimer since_start;
    since_start.start();
    QTimer stats_timer;
    if (!options->stats_file.isEmpty()) {
        QObject::connect(&stats_timer, &QTimer::timeout,
            [&] { write_stats(options->stats_file, server, market, since_start.elapsed()); });
        stats_timer.start(1000);
    }
    if (options->duration_seconds > 0.0)
        QTimer::singleShot(
            qint64(options->duration_seconds * 1000.0), &app, &QCoreApplication::quit);
    return app.exec();
}
