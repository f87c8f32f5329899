// The store at its ceiling under churn, without the window: new tokens and
// full-record updates at the flood's rates, parsed from text as the stream
// parses them, the 5-minute cleanup in slices, simulated seconds as fast as
// the machine runs them. Prints per simulated minute the resident memory,
// the allocator's figures and every container's count, so that what grows
// with the tokens that have passed through shows in seconds instead of the
// real flood's hours. It asserts nothing.
//
// bench-pool-churn [churn minutes, default 30] [ceiling, default the pool's] [trim]
// With "trim", the allocator gives its free pages back after each cleanup.
//
// bench-pool-churn allocators [churn minutes] [ceiling]
// The same churn twice at once, on glibc's allocator and on the monitor's
// (mimalloc, preloaded): each one's resident memory a minute side by side,
// and the slope of each over the last 30 minutes at the ceiling.

#include "realistic_tokens.h"
#include "resident_memory.h"
#include "tokens/token_keys.h"
#include "tokens/token_store.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace monitor {
namespace {

using bench::RealisticTokens;
constexpr double START = 1'765'000'000.0;
// The flood's rates: 500 new tokens a second, updates of known tokens
// (here fewer than the flood's 2,000, so that a minute takes about a second:
// the churn of the pool is the new tokens').
constexpr std::size_t NEW_PER_SECOND = 500;
constexpr std::size_t UPDATES_PER_SECOND = 500;
constexpr std::size_t PER_BATCH = 10;
constexpr double CLEANUP_SECONDS = 300.0;

std::string message(const char* stream, nlohmann::json batch)
{
    return nlohmann::json { { "stream", stream }, { "d", std::move(batch) } }.dump();
}

nlohmann::json parsed_batch(const char* stream, nlohmann::json batch)
{
    nlohmann::json parsed = nlohmann::json::parse(message(stream, std::move(batch)));
    return std::move(parsed.at("d"));
}

class Churn {
public:
    Churn(std::size_t ceiling, bool trim)
        : store_(ceiling)
        , trim_(trim)
    {
    }

    double longest_trim_ms() const { return longest_trim_ms_; }

    // One simulated second: new tokens, updates of tokens heard of lately,
    // the cleanup's slice when one is under way.
    void second()
    {
        for (std::size_t sent = 0; sent < NEW_PER_SECOND; sent += PER_BATCH) {
            nlohmann::json batch = nlohmann::json::array();
            for (std::size_t i = 0; i < PER_BATCH; ++i) {
                nlohmann::json token = tokens_.token(next_);
                // A third finish, so the expiry removes tokens as the ceiling does.
                if (next_ % 3 == 0)
                    token[PROGRESS_KEY] = 1;
                batch.push_back(std::move(token));
                ++next_;
            }
            store_.handle_new_tokens(parsed_batch("new_tokens", std::move(batch)), now_);
        }
        std::uniform_int_distribution<std::size_t> recent(
            next_ > 5000 ? next_ - 5000 : 0, next_ - 1);
        for (std::size_t sent = 0; sent < UPDATES_PER_SECOND; sent += PER_BATCH) {
            nlohmann::json batch = nlohmann::json::array();
            for (std::size_t i = 0; i < PER_BATCH; ++i)
                batch.push_back(tokens_.token(recent(random_)));
            store_.handle_update_tokens(parsed_batch("update_tokens", std::move(batch)), now_);
        }
        if (now_ >= next_cleanup_) {
            store_.begin_cleanup(now_);
            cleaning_ = true;
            next_cleanup_ += CLEANUP_SECONDS;
        }
        if (cleaning_ && !store_.cleanup_slice(CLEANUP_SLICE_TOKENS * 20)) {
            store_.finish_cleanup();
            cleaning_ = false;
            if (trim_)
                trim();
        }
        now_ += 1.0;
    }

    void print_header() const
    {
        std::printf("%7s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s\n", "minute", "rss_MB",
            "heap_MB", "free_MB", "pool", "seen", "cands", "finished", "ages", "cases", "history",
            "stages");
    }

    void print_minute(std::size_t minute) const
    {
        const struct mallinfo2 heap = mallinfo2();
        const StoreFootprint counts = store_.footprint();
        std::printf("%7zu %8.1f %8.1f %8.1f %8zu %8zu %8zu %8zu %8zu %8zu %8zu %8zu\n", minute,
            double(resident_kib()) / 1024.0, double(heap.uordblks + heap.hblkhd) / 1048576.0,
            double(heap.fordblks) / 1048576.0, counts.pool, counts.seen_new_tokens,
            counts.candidates, counts.finished, counts.ages, counts.address_cases, counts.history,
            counts.stage_entries);
        std::fflush(stdout);
    }

private:
    void trim()
    {
        const auto start = std::chrono::steady_clock::now();
        malloc_trim(0);
        const std::chrono::duration<double, std::milli> took
            = std::chrono::steady_clock::now() - start;
        longest_trim_ms_ = std::max(longest_trim_ms_, took.count());
    }

    TokenStore store_;
    bool trim_ = false;
    double longest_trim_ms_ = 0.0;
    RealisticTokens tokens_ { 7 };
    std::mt19937_64 random_ { 11 };
    std::size_t next_ = 0;
    double now_ = START;
    double next_cleanup_ = START + CLEANUP_SECONDS;
    bool cleaning_ = false;
};

// Least-squares slope of `values`, one a minute, over the last `minutes`.
double slope_of(const std::vector<double>& values, std::size_t minutes)
{
    const std::size_t from = values.size() > minutes ? values.size() - minutes : 0;
    double n = 0, x = 0, y = 0, xx = 0, xy = 0;
    for (std::size_t i = from; i < values.size(); ++i) {
        n += 1;
        x += double(i);
        y += values[i];
        xx += double(i) * double(i);
        xy += double(i) * values[i];
    }
    const double d = n * xx - x * x;
    return n < 2 || d == 0 ? 0.0 : (n * xy - x * y) / d;
}

// The resident MB of each minute a child's table printed.
std::vector<double> resident_minutes(std::FILE* table)
{
    std::vector<double> resident;
    char line[512];
    while (std::fgets(line, sizeof line, table)) {
        unsigned long minute = 0;
        double rss = 0;
        if (std::sscanf(line, "%lu %lf", &minute, &rss) == 2)
            resident.push_back(rss);
    }
    return resident;
}

int compare_allocators(std::size_t churn_minutes, std::size_t ceiling)
{
    const std::string self = "/proc/" + std::to_string(getpid()) + "/exe";
    const std::string arguments
        = " " + std::to_string(churn_minutes) + " " + std::to_string(ceiling);
    std::FILE* glibc = popen((self + arguments).c_str(), "r");
    std::FILE* mimalloc
        = popen(("env LD_PRELOAD=" MIMALLOC_LIBRARY " " + self + arguments).c_str(), "r");
    if (!glibc || !mimalloc)
        return 1;
    const std::vector<double> on_glibc = resident_minutes(glibc);
    const std::vector<double> on_mimalloc = resident_minutes(mimalloc);
    pclose(glibc);
    pclose(mimalloc);
    const std::size_t to_ceiling = ceiling / NEW_PER_SECOND / 60 + 1;
    std::printf("Store churn on two allocators at once, %zu new tokens a second; the ceiling "
                "(%zu) is reached in minute %zu:\n",
        NEW_PER_SECOND, ceiling, to_ceiling);
    std::printf("%7s %12s %12s\n", "minute", "glibc_MB", "mimalloc_MB");
    const std::size_t minutes = std::min(on_glibc.size(), on_mimalloc.size());
    for (std::size_t minute = 0; minute < minutes; ++minute)
        std::printf("%7zu %12.1f %12.1f\n", minute + 1, on_glibc[minute], on_mimalloc[minute]);
    if (minutes <= to_ceiling)
        return 1;
    const std::size_t window = std::min<std::size_t>(30, minutes - to_ceiling);
    std::printf("slope over the last %zu minutes at the ceiling: glibc %.3f MB/min, mimalloc "
                "%.3f MB/min; resident at the end %.1f MB beside %.1f MB (%.3fx)\n",
        window, slope_of(on_glibc, window), slope_of(on_mimalloc, window), on_mimalloc.back(),
        on_glibc.back(), on_mimalloc.back() / on_glibc.back());
    return 0;
}

}  // namespace
}  // namespace monitor

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "allocators")
        return monitor::compare_allocators(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 30,
            argc > 3 ? std::strtoul(argv[3], nullptr, 10) : monitor::MAX_POOL_TOKENS);
    const std::size_t churn_minutes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 30;
    const std::size_t ceiling
        = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : monitor::MAX_POOL_TOKENS;
    const bool trim = argc > 3 && std::string(argv[3]) == "trim";
    monitor::Churn churn(ceiling, trim);
    const std::size_t to_ceiling = ceiling / monitor::NEW_PER_SECOND / 60 + 1;
    std::printf("Store churn: %zu new tokens and %zu updates a simulated second; the ceiling "
                "(%zu) is reached in minute %zu, then %zu minutes of churn\n",
        monitor::NEW_PER_SECOND, monitor::UPDATES_PER_SECOND, ceiling, to_ceiling, churn_minutes);
    churn.print_header();
    for (std::size_t minute = 1; minute <= to_ceiling + churn_minutes; ++minute) {
        for (int second = 0; second < 60; ++second)
            churn.second();
        churn.print_minute(minute);
    }
    if (trim)
        std::printf("longest malloc_trim after a cleanup: %.1f ms\n", churn.longest_trim_ms());
    return 0;
}
