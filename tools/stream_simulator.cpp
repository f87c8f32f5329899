// stream-simulator --port <port> [options]   (--help lists them)
// A local stand-in for the market stream: a living market of meme tokens with
// the service's records and rhythm, served over ws:// or wss:// on 127.0.0.1,
// with faults injected on a schedule. Notes go to stderr; stdout carries
// only what --print or --help asks for.

#include "market/market_model.h"
#include "recording/recording_reader.h"
#include "server/simulator_server.h"
#include "simulator_options.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>

namespace simulator {

namespace {

void note(const QString& text)
{
    // The text goes in as an argument, not as the format, so a percent sign in a path or an error
    // message is printed as it stands.
    std::fprintf(stderr, "stream-simulator: %s\n", qPrintable(text));
}

// Advances the market batch by batch and prints until how_many messages are out. A batch may hold
// more than is needed: with how_many = 5 and batches of 3, the second is left after two messages
// and the outer condition then ends the loop.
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
        { "new_tokens_sent", stats.new_tokens_sent.size() },
        { "live_tokens", market.live_tokens() },
    };
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QByteArray::fromStdString(books.dump() + "\n"));
        file.commit();
    }
}

// A file that is no recording is refused before anyone connects.
std::optional<recording::RecordingSummary> check_replay(const ReplayOptions& replay)
{
    const QString name = QFile::decodeName(QByteArray::fromStdString(replay.path));
    try {
        const recording::RecordingSummary summary = recording::check_recording(replay.path);
        if (summary.cut_short)
            note(QStringLiteral("%1: the last line is cut short and left out").arg(name));
        return summary;
    } catch (const recording::RecordingError& error) {
        const QString place = error.line > 0
            ? QStringLiteral("%1:%2").arg(name, QString::number(error.line))
            : name;
        note(QStringLiteral("%1: not a recording: %2").arg(place, QString::fromUtf8(error.what())));
    } catch (const std::exception& error) {
        note(QString::fromUtf8(error.what()));
    }
    return std::nullopt;
}

QString serving_what(const SimulatorOptions& options,
    const std::optional<recording::RecordingSummary>& replay, std::size_t live_tokens)
{
    if (!replay)
        return QStringLiteral("seed %1, %2 live tokens").arg(options.seed).arg(live_tokens);
    // One arg() for all: the file's name may hold a "%1" of its own.
    return QStringLiteral("replay of %1: %2 messages over %3 s, speed %4%5")
        .arg(QFile::decodeName(QByteArray::fromStdString(options.server.replay->path)),
            QString::number(replay->messages), QString::number(double(replay->span_ms) / 1000.0),
            QString::number(options.server.replay->speed),
            options.server.replay->loop ? QStringLiteral(", looped") : QString());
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

    std::optional<recording::RecordingSummary> replay;
    if (options->server.replay) {
        replay = check_replay(*options->server.replay);
        if (!replay)
            return 2;
    }

    // A replay needs the market only for the faults it mixes in.
    const std::int64_t warmup_ms = replay ? 0 : std::int64_t(options->warmup_minutes * 60000.0);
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
    note(QStringLiteral("serving %1://127.0.0.1:%2/ws?meme (%3)")
             .arg(options->server.tls ? QStringLiteral("wss") : QStringLiteral("ws"))
             .arg(server.port())
             .arg(serving_what(*options, replay, market.live_tokens())));

    QElapsedTimer since_start;
    since_start.start();
    QTimer stats_timer;
    if (!options->stats_file.isEmpty()) {
        QObject::connect(&stats_timer, &QTimer::timeout,
            [&] { write_stats(options->stats_file, server, market, since_start.elapsed()); });
        stats_timer.start(1000);
    }
    if (options->feed_seconds > 0.0)
        QTimer::singleShot(
            qint64(options->feed_seconds * 1000.0), &server, [&server] { server.stop_feeding(); });
    if (options->duration_seconds > 0.0)
        QTimer::singleShot(
            qint64(options->duration_seconds * 1000.0), &app, &QCoreApplication::quit);
    return app.exec();
}
