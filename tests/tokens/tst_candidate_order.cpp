// The candidates' kept orders against a fresh look after every write: random
// scripts of announcements, updates, scores that drop to 0, received scores
// that cannot be read (or read as equal numbers of another kind) and rule
// changes. The ranking must equal a full stable sort of the candidates, the
// kept rule results a fresh judgement, and the notes of new passers exactly
// the candidates that started to pass.

#include "scored_tokens.h"
#include "tokens/ranked_candidates.h"
#include "tokens/token_keys.h"
#include "tokens/token_store.h"
#include "tokens/token_values.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>

using namespace monitor;
using nlohmann::json;

namespace {

constexpr double T0 = 1'700'000'000.0;
constexpr std::size_t EVERY = std::numeric_limits<std::size_t>::max();

using Entry = const CandidateMap::value_type*;

const json ZERO = 0;

// The ranking's key read afresh, as a full sort would read it.
double fresh_score(const CompactRecord& record, std::optional<std::string>& unreadable)
{
    const FieldValue score = field_or(record, SCORE_KEY, ZERO);
    if (!score.is_number() && !score.is_boolean()) {
        try {
            ordering_value(score);
        } catch (const ConversionError& failure) {
            if (!unreadable)
                unreadable = failure.what();
        }
        return 0.0;
    }
    const double value = ordering_value(score);
    return std::isnan(value) ? 0.0 : value;
}

struct Ranked {
    std::vector<std::string> order;
    std::optional<std::string> unreadable;
};

// Every candidate (or every one that passes), stably sorted by score.
Ranked fully_sorted(const TokenStore& store, bool passing_only)
{
    Ranked ranked;
    std::vector<std::pair<double, std::string>> scored;
    for (const auto& [address, record] : store.right_table_candidates()) {
        if (!passing_only || passes_rule(store.rule(), *record))
            scored.emplace_back(fresh_score(*record, ranked.unreadable), address);
    }
    std::stable_sort(scored.begin(), scored.end(),
        [](const auto& left, const auto& right) { return left.first > right.first; });
    for (auto& [score, address] : scored)
        ranked.order.push_back(std::move(address));
    return ranked;
}

Ranked kept(const TokenStore& store, bool passing_only, std::size_t limit)
{
    Ranked ranked;
    for (Entry entry : top_ranked_candidates(
             store.right_table_candidates(), limit, &ranked.unreadable, passing_only))
        ranked.order.push_back(entry->first);
    return ranked;
}

std::set<std::string> freshly_passing(const TokenStore& store)
{
    std::set<std::string> passing;
    for_each_passing(store.right_table_candidates(), store.rule(),
        [&](const std::string& address, const TokenRecord&) { passing.insert(address); });
    return passing;
}

std::vector<TokenRule> rules()
{
    TokenRule liquid;
    liquid.min_liquidity = 10'000.0;
    TokenRule high;
    high.min_score = 50.0;
    TokenRule many;
    many.min_holders = 200;
    many.min_liquidity = 4'000.0;
    return { TokenRule {}, liquid, high, many };
}

// One random step of the store's life, as a one-element batch.
class Script {
public:
    explicit Script(unsigned seed)
        : random_(seed)
    {
    }

    // Returns whether the step changed the rule.
    bool step(TokenStore& store, double now)
    {
        const int kind = pick(0, 9);
        if (kind == 9) {
            const std::vector<TokenRule> all = rules();
            const TokenRule rule = all[std::size_t(pick(0, int(all.size()) - 1))];
            const bool changed = !(rule == store.rule());
            store.set_rule(rule);
            return changed;
        }
        json token = { { "contractAddress", "0xa" + std::to_string(pick(0, 29)) } };
        if (kind <= 5) {
            token["exclusive"] = 1;
            token["progress"] = 0.5;
            token["holders"] = HOLDERS[pick(0, 3)];
            // The lowest liquidity closes the size gate: the score drops to 0.
            token["liquidity"] = LIQUIDITY[pick(0, 4)];
            token["countBuy"] = pick(0, 50);
        } else if (kind <= 7) {
            // Written by the merge, then the score fails on countBuy: the
            // entry stays with the received score.
            token["score"] = RECEIVED_SCORES[std::size_t(pick(0, int(RECEIVED_SCORES.size()) - 1))];
            token["countBuy"] = "x";
        } else {
            token["liquidity"] = LIQUIDITY[pick(0, 4)];
        }
        json batch = json::array({ token });
        if (kind <= 1)
            store.handle_new_tokens(std::move(batch), now);
        else
            store.handle_update_tokens(std::move(batch), now);
        return false;
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    static constexpr int HOLDERS[] = { 11, 51, 201, 1001 };
    static constexpr int LIQUIDITY[] = { 100, 3000, 5000, 12000, 30000 };
    inline static const std::vector<json> RECEIVED_SCORES = { json("abc"), json(45), json(45.0),
        json(true), json(nullptr), json(-3), json(80.5), json::array({ 1 }), json("99") };
    std::mt19937 random_;
};

}  // namespace

class CandidateOrderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void random_scripts_data()
    {
        QTest::addColumn<unsigned>("seed");
        for (unsigned seed : { 1u, 7u, 42u, 2026u })
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }

    void random_scripts()
    {
        QFETCH(unsigned, seed);
        TokenStore store;
        store.set_noting_new_passers(true);
        Script script(seed);
        std::set<std::string> passing_before;
        for (int step = 0; step < 1500; ++step) {
            const bool rule_changed = script.step(store, T0 + step);
            const QByteArray where = QByteArray("step ") + QByteArray::number(step);

            for (const bool passing_only : { false, true }) {
                const Ranked expected = fully_sorted(store, passing_only);
                const Ranked whole = kept(store, passing_only, EVERY);
                QVERIFY2(whole.order == expected.order, where.constData());
                QVERIFY2(whole.unreadable == expected.unreadable, where.constData());
                // A cut is the sort's first entries.
                const Ranked cut = kept(store, passing_only, 5);
                const std::size_t shown = std::min<std::size_t>(5, expected.order.size());
                QVERIFY2(cut.order
                        == std::vector<std::string>(
                            expected.order.begin(), expected.order.begin() + long(shown)),
                    where.constData());
            }

            const std::set<std::string> passing = freshly_passing(store);
            const CandidateMap& candidates = store.right_table_candidates();
            QVERIFY2(candidates.passing_count() == passing.size(), where.constData());
            for (const auto& [address, record] : candidates)
                QVERIFY2(candidates.passes(address) == passing.contains(address),
                    (where + " " + address.c_str()).constData());

            std::set<std::string> started;
            for (const NewPasser& passer : store.take_new_passers())
                started.insert(passer.address);
            std::set<std::string> expected_started;
            if (rule_changed) {
                expected_started = passing;
            } else {
                std::set_difference(passing.begin(), passing.end(), passing_before.begin(),
                    passing_before.end(), std::inserter(expected_started, expected_started.end()));
            }
            QVERIFY2(started == expected_started, where.constData());
            passing_before = passing;
        }
    }

    // Equal scores of either number kind tie, and the earlier admission wins.
    void equal_scores_of_either_kind_keep_admission_order()
    {
        TokenStore store;
        json batch = json::array();
        for (const char* address : { "0xa", "0xb", "0xc" })
            batch.push_back(
                test::passing_token(address, { { "holders", 51 }, { "liquidity", 5000 } }));
        store.handle_update_tokens(std::move(batch), T0);
        const double computed
            = field_or(*store.right_table_candidates().find("0xa")->second, SCORE_KEY, ZERO)
                  .as_real();
        QCOMPARE(computed, std::floor(computed));  // a whole number, received below as an integer
        // 0xa gets the same score as a received integer and keeps its place.
        store.handle_update_tokens(
            json::array({ { { "contractAddress", "0xa" }, { "score", std::int64_t(computed) },
                { "countBuy", "x" } } }),
            T0);
        QVERIFY(
            store.right_table_candidates().find("0xa")->second->find(SCORE_KEY)->is_number_float()
            == false);
        QCOMPARE(
            kept(store, false, EVERY).order, (std::vector<std::string> { "0xa", "0xb", "0xc" }));
        // Removed and admitted again, it goes to the end of its tie.
        store.handle_update_tokens(
            json::array({ { { "contractAddress", "0xa" }, { "liquidity", 100 } } }), T0);
        store.handle_update_tokens(json::array({ { { "contractAddress", "0xa" },
                                       { "liquidity", 5000 }, { "countBuy", 0 } } }),
            T0);
        QCOMPARE(
            kept(store, false, EVERY).order, (std::vector<std::string> { "0xb", "0xc", "0xa" }));
    }

    // Notes are kept only while someone listens; switched off they are gone.
    void notes_only_while_noting()
    {
        TokenStore store;
        const json token = test::passing_token("0xa", { { "holders", 51 }, { "liquidity", 5000 } });
        store.handle_update_tokens(json::array({ token }), T0);
        QVERIFY(store.take_new_passers().empty());
        store.set_noting_new_passers(true);
        json other = token;
        other["contractAddress"] = "0xb";
        store.handle_update_tokens(json::array({ other }), T0);
        // Written again while it passes: not news.
        store.handle_update_tokens(json::array({ other }), T0 + 1);
        store.set_noting_new_passers(false);
        store.set_noting_new_passers(true);
        QVERIFY(store.take_new_passers().empty());
        other["contractAddress"] = "0xc";
        store.handle_update_tokens(json::array({ other }), T0);
        const std::vector<NewPasser> passers = store.take_new_passers();
        QCOMPARE(passers.size(), std::size_t(1));
        QCOMPARE(passers.front().address, std::string("0xc"));
        QCOMPARE(passers.front().record.get(), store.all_tokens_pool().at("0xc").get());
    }
};

QTEST_APPLESS_MAIN(CandidateOrderTest)
#include "tst_candidate_order.moc"
