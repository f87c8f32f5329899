#include "simulator_options.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslKey>

#include <chrono>

namespace simulator {

namespace {

const QCommandLineOption PORT({ QStringLiteral("port") },
    QStringLiteral("Listen on 127.0.0.1:<port> (ws://, or wss:// with a certificate); 0: a port "
                   "the kernel chooses, named in the serving note."),
    QStringLiteral("port"));
const QCommandLineOption SEED({ QStringLiteral("seed") },
    QStringLiteral("Seed of the market; the same seed and start time give the same bytes."),
    QStringLiteral("n"));
const QCommandLineOption START_MS({ QStringLiteral("start-ms") },
    QStringLiteral("The market's clock, ms since the epoch, when serving begins (default: now)."),
    QStringLiteral("ms"));
const QCommandLineOption WARMUP({ QStringLiteral("warmup-minutes") },
    QStringLiteral("Market history lived before serving (default 30)."), QStringLiteral("m"));
const QCommandLineOption NEW_PER_DAY({ QStringLiteral("new-per-day") },
    QStringLiteral("New tokens a day (default 48000, the busiest day on record)."),
    QStringLiteral("n"));
const QCommandLineOption UPDATES({ QStringLiteral("updates-per-second") },
    QStringLiteral("Update records a second at average activity (default 40)."),
    QStringLiteral("n"));
const QCommandLineOption FULL_RECORDS({ QStringLiteral("full-records") },
    QStringLiteral("Updates carry the whole record (about 50 keys), not just the keys that "
                   "changed."));
const QCommandLineOption WEEK_OLD({ QStringLiteral("week-old-tokens") },
    QStringLiteral("Quiet tokens of the past week a new subscriber gets before the snapshot "
                   "(default 0): the pool of a monitor that has listened for days."),
    QStringLiteral("n"));
const QCommandLineOption MULTIPLIER({ QStringLiteral("multiplier") },
    QStringLiteral("Scales every rate, bursts included (default 1; 10 for stress)."),
    QStringLiteral("x"));
const QCommandLineOption SNAPSHOT({ QStringLiteral("snapshot") },
    QStringLiteral("Live tokens a new subscriber gets first (default 200)."), QStringLiteral("n"));
const QCommandLineOption DURATION({ QStringLiteral("duration") },
    QStringLiteral("Stop after this many seconds (default: run until stopped)."),
    QStringLiteral("s"));
const QCommandLineOption FEED_SECONDS({ QStringLiteral("feed-seconds") },
    QStringLiteral("Stop sending after this many seconds of serving; connections stay open "
                   "(default: send until stopped)."),
    QStringLiteral("s"));
const QCommandLineOption TLS_CERT({ QStringLiteral("tls-cert") },
    QStringLiteral("PEM certificate: serve wss://."), QStringLiteral("file"));
const QCommandLineOption TLS_KEY({ QStringLiteral("tls-key") },
    QStringLiteral("PEM private key (RSA or EC) of the certificate."), QStringLiteral("file"));
const QCommandLineOption FAULTS({ QStringLiteral("faults") },
    QStringLiteral("Faults to inject in order: \"all\" or a comma list of ")
        + FaultSchedule::names().join(QStringLiteral(", ")) + QStringLiteral("."),
    QStringLiteral("list"));
const QCommandLineOption FAULT_EVERY({ QStringLiteral("fault-every") },
    QStringLiteral("Seconds from a subscription (or a fault lived through) to the next fault "
                   "(default 5)."),
    QStringLiteral("s"));
const QCommandLineOption FAULT_LOOP(
    { QStringLiteral("fault-loop") }, QStringLiteral("Start the fault list over when it is done."));
const QCommandLineOption OVERSIZED({ QStringLiteral("oversized-bytes") },
    QStringLiteral("Size of the oversized message (default 17 MiB)."), QStringLiteral("n"));
const QCommandLineOption STATS_FILE({ QStringLiteral("stats-file") },
    QStringLiteral("Rewrite this file every second with the simulator's books (JSON)."),
    QStringLiteral("file"));
const QCommandLineOption REPLAY({ QStringLiteral("replay") },
    QStringLiteral("Serve this recording (stream-recorder's JSON Lines) to every subscriber "
                   "instead of the market; faults can still be mixed in."),
    QStringLiteral("file"));
const QCommandLineOption SPEED({ QStringLiteral("speed") },
    QStringLiteral("With --replay: the recorded gaps are divided by this (default 1)."),
    QStringLiteral("x"));
const QCommandLineOption REPLAY_LOOP({ QStringLiteral("loop") },
    QStringLiteral("With --replay: start over from the first line after the last."));
const QCommandLineOption SILENT({ QStringLiteral("silent") },
    QStringLiteral("Take subscriptions and answer pings, but send no message at all."));
const QCommandLineOption PRINT({ QStringLiteral("print") },
    QStringLiteral("Print the market's first <n> messages, one a line, and exit (no server)."),
    QStringLiteral("n"));

// Reads one numeric option into `value`, both bounds included. An option that was not given is a
// success that leaves `value` alone, so callers put the default there first. On a bad number
// `value` is untouched too and `error` names the flag and its range.
template <typename Number>
bool read_number(const QCommandLineParser& parser, const QCommandLineOption& option, Number low,
    Number high, Number& value, QString& error)
{
    if (!parser.isSet(option))
        return true;
    bool ok = false;
    // Every type goes through double, so integer bounds have to stay within what a double holds
    // exactly, which is up to 2^53. Forms such as 1e3 are accepted for integers as well.
    const double read = parser.value(option).toDouble(&ok);
    if (!ok || read < double(low) || read > double(high)) {
        error = QStringLiteral("--%1 must be a number from %2 to %3")
                    .arg(option.names().first())
                    .arg(double(low))
                    .arg(double(high));
        return false;
    }
    // For integer types the cast drops the fraction: --port 8080.9 gives 8080. The range check has
    // already run, so the cast can't overflow the bounds.
    value = Number(read);
    return true;
}

// Builds the server's TLS setup from two PEM files. It starts from Qt's default configuration, so
// whatever isn't set here keeps Qt's defaults.
std::optional<QSslConfiguration> read_tls(
    const QString& cert_file, const QString& key_file, QString& error)
{
    QFile cert(cert_file);
    QFile key(key_file);
    if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read the TLS certificate or key");
        return std::nullopt;
    }
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(cert.readAll()));
    const QByteArray pem = key.readAll();
    // QSslKey has to be told the algorithm and comes out null when the PEM holds another kind, so
    // RSA is tried first and EC second. The bytes are kept in `pem` because the file can be read
    // through only once.
    QSslKey private_key(pem, QSsl::Rsa);
    if (private_key.isNull())
        private_key = QSslKey(pem, QSsl::Ec);
    tls.setPrivateKey(private_key);
    // The peer of a server is the client, and clients are not asked for a certificate of their
    // own.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    // Neither constructor reports a parse failure; a null object is the only sign of one.
    if (tls.localCertificate().isNull() || tls.privateKey().isNull()) {
        error = QStringLiteral("the TLS certificate or key is not valid PEM");
        return std::nullopt;
    }
    return tls;
}

// Fills options.server.replay only when --replay is given and its companions are in order;
// otherwise it stays empty, which main() takes as "serve the market". Needs options.print_messages
// to be read already.
bool read_replay(const QCommandLineParser& parser, SimulatorOptions& options, QString& error)
{
    if (!parser.isSet(REPLAY)) {
        if (parser.isSet(SPEED) || parser.isSet(REPLAY_LOOP)) {
            error = QStringLiteral("--speed and --loop go with --replay");
            return false;
        }
        return true;
    }
    if (options.print_messages > 0) {
        error = QStringLiteral("--print shows the market, not a recording: drop --replay");
        return false;
    }
    ReplayOptions replay;
    // The path is kept as bytes in the file system's encoding; code that wants to show it decodes
    // it again with QFile::decodeName().
    replay.path = QFile::encodeName(parser.value(REPLAY)).toStdString();
    replay.loop = parser.isSet(REPLAY_LOOP);
    if (!read_number(parser, SPEED, 0.001, 1e6, replay.speed, error))
        return false;
    options.server.replay = replay;
    return true;
}

}  // namespace

std::optional<SimulatorOptions> parse_simulator_options(
    const QStringList& arguments, QString& error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A local stand-in for the market stream: a living market of meme tokens served on "
        "127.0.0.1, with faults injected on a schedule."));
    const QCommandLineOption help = parser.addHelpOption();
    parser.addOptions({ PORT, SEED, START_MS, WARMUP, NEW_PER_DAY, UPDATES, FULL_RECORDS, WEEK_OLD,
        MULTIPLIER, SNAPSHOT, DURATION, FEED_SECONDS, TLS_CERT, TLS_KEY, FAULTS, FAULT_EVERY,
        FAULT_LOOP, OVERSIZED, STATS_FILE, SILENT, PRINT, REPLAY, SPEED, REPLAY_LOOP });
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return std::nullopt;
    }
    if (parser.isSet(help)) {
        SimulatorOptions options;
        options.help_text = parser.helpText();
        return options;
    }
    if (!parser.positionalArguments().isEmpty()) {
        error = QStringLiteral("unexpected argument: ") + parser.positionalArguments().first();
        return std::nullopt;
    }

    SimulatorOptions options;
    options.seed = QRandomGenerator::global()->generate64();
    options.start_ms = QDateTime::currentMSecsSinceEpoch();
    double fault_every = 5.0;
    quint64 seed = options.seed;
    qint64 snapshot = qint64(options.server.snapshot_tokens);
    qint64 week_old = 0;
    qint64 oversized = qint64(options.server.oversized_bytes);
    const bool numbers_ok = read_number<quint16>(parser, PORT, 0, 65535, options.port, error)
        && read_number<quint64>(parser, SEED, 0, 1ULL << 53, seed, error)
        && read_number<qint64>(parser, START_MS, 0, qint64(1) << 50, options.start_ms, error)
        && read_number(parser, WARMUP, 0.0, 24.0 * 60.0, options.warmup_minutes, error)
        && read_number(parser, NEW_PER_DAY, 0.0, 1e8, options.rates.new_tokens_per_day, error)
        && read_number(parser, UPDATES, 0.0, 1e5, options.rates.updates_per_second, error)
        && read_number(parser, MULTIPLIER, 0.0, 1000.0, options.rates.multiplier, error)
        && read_number<qint64>(parser, SNAPSHOT, 0, 100000, snapshot, error)
        && read_number<qint64>(parser, WEEK_OLD, 0, 1000000, week_old, error)
        && read_number(parser, DURATION, 0.0, 1e9, options.duration_seconds, error)
        && read_number(parser, FEED_SECONDS, 0.0, 1e9, options.feed_seconds, error)
        && read_number(parser, FAULT_EVERY, 0.05, 1e6, fault_every, error)
        && read_number<qint64>(parser, OVERSIZED, 1, qint64(1) << 30, oversized, error)
        && read_number(parser, PRINT, 0, 1 << 30, options.print_messages, error);
    if (!numbers_ok)
        return std::nullopt;
    if (!parser.isSet(PORT) && options.print_messages == 0) {
        error = QStringLiteral("--port is required");
        return std::nullopt;
    }
    options.seed = seed;
    options.server.snapshot_tokens = std::size_t(snapshot);
    options.rates.week_old_tokens = std::size_t(week_old);
    options.rates.full_record_updates = parser.isSet(FULL_RECORDS);
    options.server.oversized_bytes = std::size_t(oversized);
    options.server.fault_every = std::chrono::milliseconds(qint64(fault_every * 1000.0));
    options.stats_file = parser.value(STATS_FILE);
    options.server.silent = parser.isSet(SILENT);

    if (parser.isSet(FAULTS)) {
        const auto faults = FaultSchedule::parse(parser.value(FAULTS));
        if (!faults) {
            error = QStringLiteral("unknown fault in --faults; known: all, ")
                + FaultSchedule::names().join(QStringLiteral(", "));
            return std::nullopt;
        }
        options.server.faults = FaultSchedule(*faults, parser.isSet(FAULT_LOOP));
    }
    if (!read_replay(parser, options, error))
        return std::nullopt;
    if (parser.isSet(TLS_CERT) != parser.isSet(TLS_KEY)) {
        error = QStringLiteral("--tls-cert and --tls-key go together");
        return std::nullopt;
    }
    if (parser.isSet(TLS_CERT)) {
        options.server.tls = read_tls(parser.value(TLS_CERT), parser.value(TLS_KEY), error);
        if (!options.server.tls)
            return std::nullopt;
    }
    return options;
}

}  // namespace simulator
