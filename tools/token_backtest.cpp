// token-backtest [--rule FILE | --preset NAME] [--compare FILE] [--csv OUT] RECORDING...
// Replays recordings through the monitor's own parse, store and rule and
// tells what became of every token the rule would have announced: the
// summary and the rows on stdout, progress on stderr. Exit 0, 1 when a file
// cannot be read or written, 2 on a usage mistake.

#include "backtest/backtest_engine.h"
#include "backtest/backtest_options.h"
#include "backtest/backtest_report.h"

#include <cstdio>
#include <fstream>

namespace {

constexpr char USAGE[]
    = "usage: token-backtest [--rule FILE | --preset strict|all] [--compare FILE] [--csv OUT] "
      "RECORDING...\n";

void note(const std::string& text)
{
    std::fprintf(stderr, "token-backtest: %s\n", text.c_str());
}

// A line on stderr at each tenth of the bytes.
monitor::BacktestProgressSink progress_lines()
{
    return [last_tenth = -1](const monitor::BacktestProgress& progress) mutable {
        if (progress.bytes_total == 0)
            return;
        const int tenth = int(progress.bytes_read * 10 / progress.bytes_total);
        if (tenth == last_tenth)
            return;
        last_tenth = tenth;
        std::fprintf(stderr,
            "token-backtest: %d%% read (%llu of %llu bytes, %.2f recorded hours)\n", tenth * 10,
            static_cast<unsigned long long>(progress.bytes_read),
            static_cast<unsigned long long>(progress.bytes_total),
            progress.recorded_seconds / 3600.0);
    };
}

bool write_csv(std::ofstream& out, const std::string& csv)
{
    out << csv;
    out.close();
    return bool(out);
}

}  // namespace

int main(int argc, char* argv[])
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 1 && arguments[0] == "--help") {
        std::fputs(USAGE, stdout);
        return 0;
    }
    backtest::OptionsError error;
    const std::optional<backtest::BacktestOptions> options
        = backtest::parse_backtest_options(arguments, error);
    if (!options) {
        note(error.text);
        if (error.usage)
            std::fputs(USAGE, stderr);
        return error.usage ? 2 : 1;
    }
    // Opened first: a CSV that cannot be written fails before the run.
    std::ofstream csv;
    if (options->csv_out) {
        csv.open(*options->csv_out, std::ios::binary | std::ios::trunc);
        if (!csv) {
            note("cannot write " + *options->csv_out);
            return 1;
        }
    }
    monitor::BacktestSetup setup;
    setup.recordings = options->recordings;
    setup.rules = options->rules;
    monitor::BacktestResult result;
    try {
        result = monitor::run_backtest(setup, progress_lines());
    } catch (const monitor::RecordingRefused& refused) {
        note(refused.what());
        return 1;
    }
    std::string out = monitor::summary_text(result);
    for (std::size_t i = 0; i < result.rules.size(); ++i)
        out += "\n" + result.rules[i].rule.name + " 提醒的代币:\n" + monitor::rows_text(result, i);
    std::fputs(out.c_str(), stdout);
    if (options->csv_out && !write_csv(csv, monitor::rows_csv(result))) {
        note("cannot write " + *options->csv_out);
        return 1;
    }
    return 0;
}
