#include "recorder/recorder_options.h"

#include "build_settings.h"

#include <QCommandLineParser>

#include <cstdio>

namespace recorder {

namespace {

// A QTimer counts in int milliseconds: 20 days stay well inside.
constexpr double MAX_MINUTES = 20.0 * 24.0 * 60.0;

const QCommandLineOption OUT({ QStringLiteral("out") },
    QStringLiteral("The recording to create (JSON Lines, mode 0600)."), QStringLiteral("file"));
const QCommandLineOption MINUTES({ QStringLiteral("minutes") },
    QStringLiteral("Stop after this many minutes (default: at Ctrl+C, SIGTERM or SIGHUP)."),
    QStringLiteral("n"));
const QCommandLineOption URL({ QStringLiteral("url") },
    QStringLiteral("Stream endpoint, ws:// or wss:// (default: the monitor's, %1).")
        .arg(QString::fromUtf8(monitor::build_settings::MARKET_STREAM_URL)),
    QStringLiteral("url"));
const QCommandLineOption FORCE(
    { QStringLiteral("force") }, QStringLiteral("Overwrite the file if it exists."));

std::optional<std::chrono::milliseconds> read_minutes(const QString& text, QString& error)
{
    bool ok = false;
    const double minutes = text.toDouble(&ok);
    if (!ok || !(minutes > 0.0) || minutes > MAX_MINUTES) {
        error
            = QStringLiteral("--minutes must be a number above 0 and at most %1").arg(MAX_MINUTES);
        return std::nullopt;
    }
    // The conversion drops the fraction, so 0.5 is added to round: 0.33333 minutes is 19999.8 ms
    // and becomes 20000.
    return std::chrono::milliseconds(qint64(minutes * 60000.0 + 0.5));
}

std::optional<QUrl> read_url(const QString& text, QString& error)
{
    // Strict mode refuses malformed text that QUrl would otherwise try to repair.
    const QUrl url(text, QUrl::StrictMode);
    const bool websocket
        = url.scheme() == QStringLiteral("ws") || url.scheme() == QStringLiteral("wss");
    // The host is checked apart, as a URL can be valid without one.
    if (!url.isValid() || !websocket || url.host().isEmpty()) {
        error = QStringLiteral("--url must be a ws:// or wss:// address, not %1").arg(text);
        return std::nullopt;
    }
    return url;
}

}  // namespace

std::optional<RecorderOptions> parse_recorder_options(const QStringList& arguments, QString& error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Records the market stream as JSON Lines, one received message a line."));
    const QCommandLineOption help = parser.addHelpOption();
    parser.addOptions({ OUT, MINUTES, URL, FORCE });
    // parse reports a mistake back, where process would print it and end the program itself.
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return std::nullopt;
    }
    // Comes before the other checks so that --help works without --out.
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        error.clear();
        return std::nullopt;
    }
    if (!parser.positionalArguments().isEmpty()) {
        error = QStringLiteral("unexpected argument: ") + parser.positionalArguments().first();
        return std::nullopt;
    }
    // An option given with an empty value still counts as set, hence the second test.
    if (!parser.isSet(OUT) || parser.value(OUT).isEmpty()) {
        error = QStringLiteral("--out is required");
        return std::nullopt;
    }
    RecorderOptions options;
    options.out = parser.value(OUT);
    options.force = parser.isSet(FORCE);
    // The built-in endpoint passes through the same check as one given by the user.
    const std::optional<QUrl> url = read_url(parser.isSet(URL)
            ? parser.value(URL)
            : QString::fromUtf8(monitor::build_settings::MARKET_STREAM_URL),
        error);
    if (!url)
        return std::nullopt;
    options.url = *url;
    if (parser.isSet(MINUTES)) {
        options.duration = read_minutes(parser.value(MINUTES), error);
        // An empty duration means no time limit, so a bad value has to stop here or the recording
        // would run on without an end.
        if (!options.duration)
            return std::nullopt;
    }
    return options;
}

}  // namespace recorder
