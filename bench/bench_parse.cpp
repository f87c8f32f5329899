// The parse of one realistic message beside the store's handling of the same
// batch, i.e. the parse's share of a message's cost, for the parse that
// checks the limits while it builds the tree and, as the baseline in the same
// run, the limit pre-pass followed by the plain parse it replaced. Prints its
// figures; it asserts nothing.

#include "realistic_tokens.h"
#include "stream/bounded_message_parse.h"
#include "tokens/token_store.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace monitor {
namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;
constexpr int RUNS = 5;  // the best of several runs: the machine is shared
constexpr std::size_t MESSAGES = 200;
constexpr std::size_t BATCH = 50;
constexpr double START = 1'765'000'000.0;

// The limit pre-pass as it ran before the parse that counts while it builds:
// a SAX pass that builds nothing, then the reader's plain parser.
class PrePassLimitChecker {
public:
    bool null() { return count_value(); }
    bool boolean(bool) { return count_value(); }
    bool number_integer(json::number_integer_t) { return count_value(); }
    bool number_unsigned(json::number_unsigned_t) { return count_value(); }
    bool number_float(json::number_float_t, const json::string_t&) { return count_value(); }
    bool string(json::string_t&) { return count_value(); }
    bool binary(json::binary_t&) { return count_value(); }
    bool start_object(std::size_t) { return open_container(); }
    bool key(json::string_t&) { return true; }
    bool end_object() { return close_container(); }
    bool start_array(std::size_t) { return open_container(); }
    bool end_array() { return close_container(); }
    bool parse_error(std::size_t, const std::string&, const json::exception& failure)
    {
        throw MessageRefused(failure.what());
    }

private:
    bool count_value()
    {
        if (++values_ > MAX_MESSAGE_VALUES)
            throw MessageRefused("too many values");
        return true;
    }
    bool open_container()
    {
        if (++depth_ > MAX_MESSAGE_NESTING)
            throw MessageRefused("too deep");
        return count_value();
    }
    bool close_container()
    {
        --depth_;
        return true;
    }
    int depth_ = 0;
    std::size_t values_ = 0;
};

json parse_with_pre_pass(const std::string& text)
{
    if (text.size() > MAX_MESSAGE_BYTES)
        throw MessageRefused("too long");
    PrePassLimitChecker checker;
    json::sax_parse(text.begin(), text.end(), &checker);
    return json::parse(text.begin(), text.end());
}

json parse_once(const std::string& text)
{
    return parse_bounded_message(text.data(), text.size());
}

std::string message(const char* stream, json batch)
{
    return json { { "stream", stream }, { "d", std::move(batch) } }.dump();
}

// Microseconds per message, the best of RUNS passes over all messages.
template <typename Each>
double best_us_per_message(const std::vector<std::string>& messages, Each each)
{
    double best = 1e18;
    for (int run = 0; run < RUNS; ++run) {
        const auto start = Clock::now();
        for (const std::string& text : messages)
            each(text);
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        best = std::min(best, us / double(messages.size()));
    }
    return best;
}

// The store's handling of each message's batch, parse excluded; each run
// takes a fresh store, filled as `prepare` says.
template <typename Prepare, typename Handle>
double store_us_per_message(
    const std::vector<std::string>& messages, Prepare prepare, Handle handle)
{
    double best = 1e18;
    for (int run = 0; run < RUNS; ++run) {
        TokenStore store;
        prepare(store);
        std::vector<json> batches;
        for (const std::string& text : messages)
            batches.push_back(json::parse(text).at("d"));
        const auto start = Clock::now();
        double now = START + 10.0;
        for (json& batch : batches)
            handle(store, std::move(batch), now += 0.001);
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        best = std::min(best, us / double(messages.size()));
    }
    return best;
}

void report(const char* what, const std::vector<std::string>& messages, double store_us)
{
    std::size_t bytes = 0;
    for (const std::string& text : messages)
        bytes += text.size();
    const auto keep = [](json value) { return value.size(); };
    const double before = best_us_per_message(
        messages, [&](const std::string& text) { keep(parse_with_pre_pass(text)); });
    const double after
        = best_us_per_message(messages, [&](const std::string& text) { keep(parse_once(text)); });
    std::printf("%s (%zu bytes a message):\n", what, bytes / messages.size());
    std::printf("  parse, tree freed: %.1f us with the pre-pass (baseline), %.1f us in one pass "
                "(%.2f x the baseline)\n",
        before, after, after / before);
    std::printf("  the store's handling of the same batch: %.1f us\n", store_us);
    std::printf("  the parse's share of parse + store: %.0f%% before, %.0f%% now\n",
        100.0 * before / (before + store_us), 100.0 * after / (after + store_us));
}

void run()
{
    bench::RealisticTokens tokens(11);
    std::vector<std::string> new_batches;
    std::vector<std::string> full_updates;
    std::vector<std::string> partial_updates;
    for (std::size_t m = 0; m < MESSAGES; ++m) {
        json fresh = json::array();
        json full = json::array();
        json partial = json::array();
        for (std::size_t i = 0; i < BATCH; ++i) {
            const std::size_t index = m * BATCH + i;
            fresh.push_back(tokens.token(index));
            json changed = tokens.token(index);
            changed["price"] = "0.000012345678";
            full.push_back(std::move(changed));
            partial.push_back(tokens.update(index));
        }
        new_batches.push_back(message("w3w@pulse-rank@56_new_tokens", std::move(fresh)));
        full_updates.push_back(message("w3w@pulse-rank@56_update_tokens", std::move(full)));
        partial_updates.push_back(message("w3w@pulse-rank@56_update_tokens", std::move(partial)));
    }
    const auto nothing = [](TokenStore&) {};
    const auto known = [&](TokenStore& store) {
        for (const std::string& text : new_batches)
            store.handle_new_tokens(json::parse(text).at("d"), START);
    };
    const auto take_new = [](TokenStore& store, json batch, double now) {
        store.handle_new_tokens(std::move(batch), now);
    };
    const auto take_update = [](TokenStore& store, json batch, double now) {
        store.handle_update_tokens(std::move(batch), now);
    };

    std::printf("Per message, the best of %d runs over %zu messages of %zu records each:\n", RUNS,
        MESSAGES, BATCH);
    report("New tokens, full records", new_batches,
        store_us_per_message(new_batches, nothing, take_new));
    report("Updates, full records with one price changed", full_updates,
        store_us_per_message(full_updates, known, take_update));
    report("Updates, the keys that moved", partial_updates,
        store_us_per_message(partial_updates, known, take_update));
}

}  // namespace
}  // namespace monitor

int main()
{
    monitor::run();
    return 0;
}
