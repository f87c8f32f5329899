// The ranking's per-second work with a full pool's candidates: the whole and
// the filtered top 50, and the rule's count and alert scan, each read from
// the store's kept orders beside the full pass over every candidate that
// they replace (kept here as the baseline). Also the cost of one update of a
// candidate at that pool beside the same update at a small pool. Prints its
// figures; it asserts nothing. Run: build/release/bench/bench-ranking

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tokens/alert_batcher.h"
#include "tokens/clock.h"
#include "tokens/ranked_candidates.h"
#include "tokens/token_keys.h"
#include "tokens/token_rule.h"
#include "tokens/token_store.h"
#include "tokens/token_values.h"

namespace monitor {
namespace {

constexpr double T0 = 1'700'000'000.0;
constexpr int FULL_POOL = 240'000;
constexpr int SMALL_POOL = 1'000;

using Entry = const CandidateMap::value_type*;

// The ranking as it was: every candidate scored, judged and partly sorted.
double full_scan_score(const FieldValue& record, std::optional<std::string>* unreadable)
{
    static const nlohmann::json zero = 0;
    const FieldValue score = field_or(record, SCORE_KEY, zero);
    if (!score.is_number() && !score.is_boolean()) {
        if (unreadable && !*unreadable) {
            try {
                ordering_value(score);
            } catch (const ConversionError& failure) {
                *unreadable = failure.what();
            }
        }
        return 0.0;
    }
    const double value = ordering_value(score);
    return std::isnan(value) ? 0.0 : value;
}

std::vector<Entry> full_scan_top(const CandidateMap& candidates, std::size_t limit,
    std::optional<std::string>* unreadable, const TokenRule* filter)
{
    struct Scored {
        double score;
        std::size_t position;
        Entry entry;
    };
    std::vector<Scored> scored;
    scored.reserve(candidates.size());
    for (const auto& entry : candidates) {
        if (entry.second && (!filter || passes_rule(*filter, *entry.second)))
            scored.push_back({ full_scan_score(*entry.second, unreadable), scored.size(), &entry });
    }
    const auto cut = scored.begin() + static_cast<std::ptrdiff_t>(std::min(limit, scored.size()));
    std::partial_sort(
        scored.begin(), cut, scored.end(), [](const Scored& left, const Scored& right) {
            return left.score != right.score ? left.score > right.score
                                             : left.position < right.position;
        });
    std::vector<Entry> top;
    for (auto item = scored.begin(); item != cut; ++item)
        top.push_back(item->entry);
    return top;
}

std::string address(int index)
{
    char text[43];
    std::snprintf(text, sizeof text, "0x%040x", index);
    return text;
}

// Scores spread over the whole range with many ties; about a third pass the
// strict anti-rug rule.
nlohmann::json candidate(int index, int variant = 0)
{
    const bool clean = index % 3 == 0;
    nlohmann::json token = { { "contractAddress", address(index) }, { "exclusive", 1 },
        { "progress", 0.1 + 0.001 * (index % 700) }, { "holders", 20 + (index + variant) % 2000 },
        { "liquidity", 5000 + (index % 40) * 1000 }, { "marketCap", 20000 + index % 9000 },
        { "count", (index * 7) % 6000 }, { "countBuy", 300 + variant },
        { "countSell", 100 + index % 300 }, { "holdersTop10Percent", clean ? 0.2 : 0.45 },
        { "holdersInsiderPercent", 0.05 }, { "holdersSniperPercent", 0.05 },
        { "price", 0.0001 * (1 + index % 5000) } };
    if (clean)
        token["socials"] = { { "twitter", "x" } };
    return token;
}

void fill(TokenStore& store, int tokens)
{
    constexpr int BATCH = 1000;
    for (int first = 0; first < tokens; first += BATCH) {
        nlohmann::json batch = nlohmann::json::array();
        for (int i = first; i < std::min(tokens, first + BATCH); ++i)
            batch.push_back(candidate(i));
        store.handle_update_tokens(std::move(batch), T0);
    }
}

template <typename Work>
double mean_ms(int repeats, Work work)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i)
        work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
               .count()
        / repeats;
}

bool same(const std::vector<Entry>& left, const std::vector<Entry>& right)
{
    return left == right;
}

void print_row(const char* what, double before_ms, double after_ms)
{
    std::printf("  %-28s %10.3f ms %10.2f us %12.3g x\n", what, before_ms, after_ms * 1000.0,
        after_ms > 0 ? before_ms / after_ms : 0.0);
}

// Updates that move candidates' scores, `updates` of them in turn `round`.
void update(TokenStore& store, int tokens, int updates, int round)
{
    for (int n = 0; n < updates; ++n) {
        const int variant = round * updates + n + 1;
        store.handle_update_tokens(
            nlohmann::json::array({ candidate((n * 7919) % tokens, variant) }), T0 + round);
    }
}

// One update in µs, after an untimed round: the first writes after a fill
// touch cold memory.
double update_us(TokenStore& store, int tokens, int updates)
{
    update(store, tokens, updates, 0);
    const auto start = std::chrono::steady_clock::now();
    update(store, tokens, updates, 1);
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
               .count()
        / updates;
}

int run()
{
    TokenStore store;
    fill(store, FULL_POOL);
    const TokenRule rule = strict_anti_rug_rule();
    store.set_rule(rule);
    const CandidateMap& candidates = store.right_table_candidates();
    std::printf("ranking with a full pool: %zu candidates, %zu pass the strict rule\n",
        candidates.size(), candidates.passing_count());

    std::optional<std::string> unreadable;
    const bool whole_same
        = same(full_scan_top(candidates, MAX_RANK_TOKENS_DISPLAY, &unreadable, nullptr),
            top_ranked_candidates(candidates, MAX_RANK_TOKENS_DISPLAY, &unreadable));
    const bool filtered_same
        = same(full_scan_top(candidates, MAX_RANK_TOKENS_DISPLAY, &unreadable, &rule),
            top_ranked_candidates(candidates, MAX_RANK_TOKENS_DISPLAY, &unreadable, true));
    std::printf("  same rows as the full scan: whole %s, filtered %s\n", whole_same ? "yes" : "NO",
        filtered_same ? "yes" : "NO");

    constexpr int SCANS = 10;
    constexpr int READS = 2000;
    std::size_t sink = 0;
    std::printf(
        "  %-28s %13s %13s %14s\n", "per refresh second", "full scan", "kept order", "full / kept");
    print_row("whole ranking, top 50",
        mean_ms(SCANS, [&] { sink += full_scan_top(candidates, 50, &unreadable, nullptr).size(); }),
        mean_ms(READS, [&] { sink += top_ranked_candidates(candidates, 50, &unreadable).size(); }));
    print_row("filtered ranking, top 50",
        mean_ms(SCANS, [&] { sink += full_scan_top(candidates, 50, &unreadable, &rule).size(); }),
        mean_ms(READS,
            [&] { sink += top_ranked_candidates(candidates, 50, &unreadable, true).size(); }));

    // The alert scan announced every passing candidate each second; the
    // notes hold only those that started to pass (none in a quiet second).
    ManualClock clock(T0);
    AlertBatcher batcher(clock);
    store.set_noting_new_passers(true);
    print_row("rule count and alert scan",
        mean_ms(SCANS,
            [&] {
                sink += for_each_passing(
                    candidates, rule, [&](const std::string& address, const TokenRecord& record) {
                        batcher.announce(address, record);
                    });
            }),
        mean_ms(READS, [&] {
            for (NewPasser& passer : store.take_new_passers())
                batcher.announce(passer.address, std::move(passer.record));
            sink += candidates.passing_count();
        }));

    constexpr int UPDATES = 20'000;
    TokenStore small;
    fill(small, SMALL_POOL);
    small.set_rule(rule);
    const double small_us = update_us(small, SMALL_POOL, UPDATES);
    const double full_us = update_us(store, FULL_POOL, UPDATES);
    std::printf("one update that moves a candidate's score, rule set\n");
    std::printf("  pool of %6d: %.2f us   pool of %6d: %.2f us   ratio %.2f\n", SMALL_POOL,
        small_us, FULL_POOL, full_us, full_us / small_us);
    // Without a rule no second order is kept: the difference is its share.
    store.set_rule(TokenRule {});
    small.set_rule(TokenRule {});
    const double small_off_us = update_us(small, SMALL_POOL, UPDATES);
    const double full_off_us = update_us(store, FULL_POOL, UPDATES);
    std::printf("  same, rule off: %.2f us   %.2f us   ratio %.2f\n", small_off_us, full_off_us,
        full_off_us / small_off_us);

    // A new rule is judged over every candidate once, when the trader sets it.
    TokenRule liquid;
    liquid.min_liquidity = 20'000.0;
    const double rejudge_ms = mean_ms(1, [&] { store.set_rule(liquid); });
    std::printf("a rule change at that pool judges every candidate once: %.1f ms\n", rejudge_ms);
    std::fflush(stdout);
    std::fprintf(stderr, "(checksum %zu)\n", sink);
    return whole_same && filtered_same ? 0 : 1;
}

}  // namespace
}  // namespace monitor

int main()
{
    return monitor::run();
}
