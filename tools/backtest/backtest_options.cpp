#include "backtest/backtest_options.h"

#include "shared/kept_rule.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace backtest {

namespace {

std::optional<monitor::NamedRule> preset(const std::string& name)
{
    if (name == STRICT_PRESET)
        return monitor::NamedRule { "严格防跑路", monitor::strict_anti_rug_rule() };
    if (name == EVERY_CANDIDATE_PRESET)
        return monitor::NamedRule { "全部候选", monitor::TokenRule {} };
    return std::nullopt;
}

std::optional<monitor::NamedRule> rule_from_file(const std::string& path, OptionsError& error)
{
    std::string why;
    const std::optional<monitor::TokenRule> rule = read_rule_file(path, why);
    if (!rule) {
        error = { false, why };
        return std::nullopt;
    }
    return monitor::NamedRule { QFileInfo(QString::fromStdString(path)).fileName().toStdString(),
        *rule };
}

}  // namespace

std::optional<monitor::TokenRule> read_rule_file(const std::string& path, std::string& error)
{
    // QSettings reads a missing or unreadable file as an empty one: every
    // token would pass without a word.
    const QFileInfo file(QString::fromStdString(path));
    if (!file.exists() || !file.isFile() || !file.isReadable()) {
        error = "cannot read rule file " + path + ": not a readable regular file";
        return std::nullopt;
    }
    QSettings settings(file.filePath(), QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        error = "cannot read rule file " + path + ": not in the settings' format";
        return std::nullopt;
    }
    std::optional<monitor::TokenRule> rule = monitor::read_rule(settings);
    if (!rule)
        error = "cannot read rule file " + path + ": a value of its [rule] group is out of range";
    return rule;
}

std::optional<BacktestOptions> parse_backtest_options(
    const std::vector<std::string>& arguments, OptionsError& error)
{
    BacktestOptions options;
    std::optional<monitor::NamedRule> rule;
    std::optional<monitor::NamedRule> compare;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool takes_value = argument == "--rule" || argument == "--preset"
            || argument == "--compare" || argument == "--csv";
        if (takes_value && i + 1 == arguments.size()) {
            error = { true, argument + " needs a value" };
            return std::nullopt;
        }
        if ((argument == "--rule" || argument == "--preset") && rule) {
            error = { true, "one rule only: --rule FILE or --preset NAME" };
            return std::nullopt;
        }
        if (argument == "--rule") {
            if (!(rule = rule_from_file(arguments[++i], error)))
                return std::nullopt;
        } else if (argument == "--preset") {
            if (!(rule = preset(arguments[++i]))) {
                error = { true, "unknown preset " + arguments[i] + " (strict or all)" };
                return std::nullopt;
            }
        } else if (argument == "--compare") {
            if (!(compare = rule_from_file(arguments[++i], error)))
                return std::nullopt;
        } else if (argument == "--csv") {
            options.csv_out = arguments[++i];
        } else if (argument.size() > 1 && argument[0] == '-') {
            error = { true, "unknown option " + argument };
            return std::nullopt;
        } else {
            options.recordings.push_back(argument);
        }
    }
    if (options.recordings.empty()) {
        error = { true, "no recording given" };
        return std::nullopt;
    }
    options.rules.push_back(rule ? *rule : *preset(STRICT_PRESET));
    if (compare)
        options.rules.push_back(*compare);
    return options;
}

}  // namespace backtest
