// The backtest's throughput on a simulator recording of the busiest market
// (48,000 new tokens a day, 40 updates a second), beside the path a
// recording took before the backtest (each line parsed as JSON by the
// recording reader, then parse_bounded_message on the message's text and
// the store) as the same run's baseline; the outer line alone both ways; its peak memory; and what
// zstd saves on the same file.
//
//   bench-backtest [MINUTES]   (default 60: one recorded hour, about 55 MB)

#include "backtest/backtest_engine.h"
#include "market/simulated_recording.h"
#include "recording/recording_lines.h"
#include "recording/recording_reader.h"
#include "resident_memory.h"
#include "stream/bounded_message_parse.h"
#include "stream/market_protocol.h"
#include "stream/stream_route.h"
#include "tokens/token_store.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <zstd.h>

namespace {

using Seconds = std::chrono::duration<double>;
constexpr std::int64_t START_MS = 1'767'225'600'000;  // 2026-01-01 00:00 UTC

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return Seconds(std::chrono::steady_clock::now() - start).count();
}

std::string file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::size_t write_compressed(const std::string& from, const std::string& to)
{
    const std::string text = file_bytes(from);
    std::string packed(ZSTD_compressBound(text.size()), '\0');
    const std::size_t size
        = ZSTD_compress(packed.data(), packed.size(), text.data(), text.size(), 3);
    std::ofstream(to, std::ios::binary | std::ios::trunc)
        .write(packed.data(), std::streamsize(size));
    return size;
}

// As the recorder writes a .zst recording: one frame, each line flushed as
// a block of its own so that a recording cut short reads to its last line.
std::size_t compressed_line_by_line(const std::string& from)
{
    ZSTD_CCtx* context = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, 3);
    std::ifstream in(from, std::ios::binary);
    std::string line;
    std::string out(ZSTD_CStreamOutSize() * 64, '\0');
    std::size_t total = 0;
    while (std::getline(in, line)) {
        line += '\n';
        ZSTD_inBuffer input { line.data(), line.size(), 0 };
        std::size_t left = 0;
        do {
            ZSTD_outBuffer output { out.data(), out.size(), 0 };
            left = ZSTD_compressStream2(context, &output, &input, ZSTD_e_flush);
            total += output.pos;
        } while (left != 0);
    }
    ZSTD_inBuffer none { nullptr, 0, 0 };
    ZSTD_outBuffer output { out.data(), out.size(), 0 };
    ZSTD_compressStream2(context, &output, &none, ZSTD_e_end);
    total += output.pos;
    ZSTD_freeCCtx(context);
    return total;
}

// The path before the backtest: every line read, every text parsed and
// routed, every batch stored, at the recorded time.
std::size_t baseline_pass(const std::string& path)
{
    recording::RecordingReader reader(path);
    monitor::TokenStore store;
    store.set_rule(monitor::strict_anti_rug_rule());
    double start = 0.0;
    while (const std::optional<recording::RecordingEntry> entry = reader.next()) {
        if (entry->wall_ms)
            start = double(*entry->wall_ms) / 1000.0;
        if (!entry->text)
            continue;
        nlohmann::json message
            = monitor::parse_bounded_message(entry->text->data(), entry->text->size());
        const double now = start + double(entry->at_ms) / 1000.0;
        const monitor::StreamRoute route = monitor::route_of(message);
        if (route == monitor::StreamRoute::NewTokens)
            store.handle_new_tokens(std::move(message.at(monitor::market_protocol::DATA_KEY)), now);
        else if (route == monitor::StreamRoute::UpdateTokens)
            store.handle_update_tokens(
                std::move(message.at(monitor::market_protocol::DATA_KEY)), now);
    }
    return store.all_tokens_pool().size();
}

// The outer lines alone: parsed as JSON trees, and through the reader's own
// path for the recorder's lines.
double outer_lines_as_json(const std::string& path)
{
    const auto start = std::chrono::steady_clock::now();
    recording::BoundedLineReader lines(path, recording::MAX_LINE_BYTES);
    std::string line;
    std::size_t texts = 0;
    while (lines.next(line) != recording::BoundedLineReader::Status::End)
        texts += nlohmann::json::parse(line).contains(recording::TEXT_KEY);
    std::fprintf(stderr, "  (%zu lines with a message)\n", texts);
    return seconds_since(start);
}

double outer_lines_by_the_reader(const std::string& path)
{
    const auto start = std::chrono::steady_clock::now();
    recording::RecordingReader reader(path);
    std::size_t texts = 0;
    while (const std::optional<recording::RecordingEntry> entry = reader.next())
        texts += entry->text.has_value();
    std::fprintf(stderr, "  (%zu lines with a message)\n", texts);
    return seconds_since(start);
}

monitor::BacktestResult backtest_pass(const std::string& path)
{
    monitor::BacktestSetup setup;
    setup.recordings = { path };
    setup.rules = { { "严格防跑路", monitor::strict_anti_rug_rule() } };
    return monitor::run_backtest(setup);
}

void print_rate(const char* what, double mb, double hours, double seconds, double baseline_seconds)
{
    std::printf("%-34s %7.2f s  %7.1f MB/s  %7.1f recorded hours/s  %.2fx the baseline's time\n",
        what, seconds, mb / seconds, hours / seconds, seconds / baseline_seconds);
}

}  // namespace

int main(int argc, char* argv[])
{
    const int minutes = argc > 1 ? std::atoi(argv[1]) : 60;
    const std::filesystem::path dir
        = std::filesystem::temp_directory_path() / ("bench-backtest-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string plain = (dir / "market.jsonl").string();
    const std::string packed = (dir / "market.jsonl.zst").string();

    market::write_simulated_recording(plain, minutes, 7, START_MS);
    const double mb = double(std::filesystem::file_size(plain)) / 1e6;
    const std::size_t packed_bytes = write_compressed(plain, packed);
    const double hours = minutes / 60.0;
    std::printf(
        "simulator recording of the busiest market: %d minutes, %.1f MB (%.1f MB an hour)\n",
        minutes, mb, mb / hours);
    std::printf("zstd level 3: %.1f MB, %.1f%% of the text (saves %.1f%%)\n",
        double(packed_bytes) / 1e6, 100.0 * double(packed_bytes) / (mb * 1e6),
        100.0 - 100.0 * double(packed_bytes) / (mb * 1e6));
    const std::size_t line_by_line = compressed_line_by_line(plain);
    std::printf("zstd level 3 a line at a time, as the recorder writes .zst: %.1f MB, %.1f%% of "
                "the text\n",
        double(line_by_line) / 1e6, 100.0 * double(line_by_line) / (mb * 1e6));
    // The peak from here on: the kernel forgets the one before (Linux 4.0 on).
    std::ofstream("/proc/self/clear_refs") << "5";
    const long resident_before = monitor::peak_resident_kib();

    auto start = std::chrono::steady_clock::now();
    const std::size_t pooled = baseline_pass(plain);
    const double baseline = seconds_since(start);

    start = std::chrono::steady_clock::now();
    const monitor::BacktestResult result = backtest_pass(plain);
    const double backtest = seconds_since(start);

    start = std::chrono::steady_clock::now();
    const monitor::BacktestResult from_packed = backtest_pass(packed);
    const double backtest_packed = seconds_since(start);

    const double outer_json = outer_lines_as_json(plain);
    const double outer_reader = outer_lines_by_the_reader(plain);
    std::printf("outer lines as JSON trees: %.1f MB/s; by the reader: %.1f MB/s (%.1fx)\n",
        mb / outer_json, mb / outer_reader, outer_json / outer_reader);
    print_rate("baseline (reader, parse, store)", mb, hours, baseline, baseline);
    print_rate("backtest", mb, hours, backtest, baseline);
    print_rate("backtest of the .zst copy", mb, hours, backtest_packed, baseline);
    std::printf("a day (1.3 GB) at the backtest's rate: %.1f s (goal: at most 10 s)\n",
        1300.0 / (mb / backtest));
    std::printf("peak resident memory: %.1f MB as the passes began, %.1f MB at their highest\n",
        double(resident_before) / 1024.0, double(monitor::peak_resident_kib()) / 1024.0);
    std::printf("tokens: %zu pooled by the baseline, %zu seen by the backtest, %zu announced "
                "(%zu from the .zst copy)\n",
        pooled, result.tokens_seen, result.rules[0].announced.size(),
        from_packed.rules[0].announced.size());
    std::filesystem::remove_all(dir);
    return 0;
}
