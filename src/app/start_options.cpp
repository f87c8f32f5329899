#include "start_options.h"

#include "build_settings.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>

namespace monitor {

namespace {

QCommandLineOption hidden(QCommandLineOption option)
{
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    return option;
}

QCommandLineOption hidden_value(const char* name, const char* value)
{
    return hidden(
        QCommandLineOption(QString::fromLatin1(name), QString(), QString::fromLatin1(value)));
}

struct Options {
    QCommandLineOption help { { QStringLiteral("h"), QStringLiteral("help") },
        QStringLiteral("显示本帮助并退出。") };
    QCommandLineOption version { { QStringLiteral("v"), QStringLiteral("version") },
        QStringLiteral("显示版本并退出。") };
    QCommandLineOption stream_url = hidden_value("stream-url", "url");
    QCommandLineOption ping_interval = hidden_value("ping-interval-ms", "ms");
    QCommandLineOption ping_timeout = hidden_value("ping-timeout-ms", "ms");
    QCommandLineOption retry_pause = hidden_value("retry-pause-ms", "ms");
    QCommandLineOption silence_warning = hidden_value("silence-warning-ms", "ms");
    QCommandLineOption silence_timeout = hidden_value("silence-timeout-ms", "ms");
    QCommandLineOption trace = hidden(QCommandLineOption(QStringLiteral("trace")));
    QCommandLineOption trace_pool = hidden(QCommandLineOption(QStringLiteral("trace-pool")));
    QCommandLineOption alerts_on = hidden(QCommandLineOption(QStringLiteral("alerts-on")));
    QCommandLineOption strict_rule = hidden(QCommandLineOption(QStringLiteral("strict-rule")));
};

// Only a local simulator may stand in for the market stream.
bool is_loopback_stream(const QUrl& url)
{
    const bool websocket
        = url.scheme() == QStringLiteral("ws") || url.scheme() == QStringLiteral("wss");
    return url.isValid() && websocket && QHostAddress(url.host()).isLoopback();
}

bool read_duration(const QCommandLineParser& parser, const QCommandLineOption& option,
    std::optional<std::chrono::milliseconds>& duration, QString& error)
{
    if (!parser.isSet(option))
        return true;
    bool ok = false;
    const int ms = parser.value(option).toInt(&ok);
    if (!ok || ms <= 0) {
        error = QStringLiteral("--%1 需要一个正整数: %2")
                    .arg(option.names().constFirst(), parser.value(option));
        return false;
    }
    duration = std::chrono::milliseconds(ms);
    return true;
}

StartReading refused(const QCommandLineParser& parser, const QString& error)
{
    StartReading reading;
    reading.exit_code = 2;
    reading.to_stderr = error + QLatin1Char('\n') + parser.helpText();
    return reading;
}

}  // namespace

StartReading read_start_options(const QStringList& arguments)
{
    const Options o;
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(build_settings::APP_NAME)
        + QStringLiteral(": BSC 新币行情监控（不交易）。"));
    parser.addOptions({ o.help, o.version, o.stream_url, o.ping_interval, o.ping_timeout,
        o.retry_pause, o.silence_warning, o.silence_timeout, o.trace, o.trace_pool, o.alerts_on,
        o.strict_rule });

    if (!parser.parse(arguments))
        return refused(parser, parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return refused(parser,
            QStringLiteral("多余的参数: %1")
                .arg(parser.positionalArguments().join(QLatin1Char(' '))));
    StartReading reading;
    if (parser.isSet(o.help)) {
        reading.to_stdout = parser.helpText();
        return reading;
    }
    if (parser.isSet(o.version)) {
        reading.to_stdout = QString::fromUtf8(build_settings::APP_NAME) + QLatin1Char(' ')
            + QString::fromUtf8(build_settings::VERSION) + QLatin1Char('\n');
        return reading;
    }

    StartOptions options;
    if (parser.isSet(o.stream_url)) {
        const QUrl url(parser.value(o.stream_url));
        if (!is_loopback_stream(url))
            return refused(parser,
                QStringLiteral("--stream-url 只接受本机地址 (ws://127.0.0.1:端口/...): %1")
                    .arg(parser.value(o.stream_url)));
        options.stream_url = url;
    }
    QString error;
    if (!read_duration(parser, o.ping_interval, options.ping_interval, error)
        || !read_duration(parser, o.ping_timeout, options.ping_timeout, error)
        || !read_duration(parser, o.retry_pause, options.retry_pause, error)
        || !read_duration(parser, o.silence_warning, options.silence_warning, error)
        || !read_duration(parser, o.silence_timeout, options.silence_timeout, error))
        return refused(parser, error);
    options.trace = parser.isSet(o.trace) || parser.isSet(o.trace_pool);
    options.trace_pool_addresses = parser.isSet(o.trace_pool);
    options.alerts_on = parser.isSet(o.alerts_on);
    options.strict_rule = parser.isSet(o.strict_rule);
    reading.run = options;
    return reading;
}

}  // namespace monitor
