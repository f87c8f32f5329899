// The name index's counts in large groups beside a reference worked out
// here member by member, and a token refiled only when what files it
// changed: its place, its counts and the later tokens' counts stay put when
// a whole record comes again with the same names.

#include "tokens/name_key.h"
#include "tokens/pool_name_index.h"
#include "tokens/token_store.h"

#include "../support/scored_tokens.h"

#include <QtTest>

#include <algorithm>
#include <limits>
#include <random>

using namespace monitor;
using monitor::test::numbered_address;
using monitor::test::scored_token;
using nlohmann::json;

namespace {

constexpr double T0 = 1'700'000'000.0;
constexpr double LATEST = std::numeric_limits<double>::infinity();

// What the reference knows of a token: its name keys as folded texts, its
// creator and its creation time as the generator made them.
struct Known {
    std::vector<std::string> names;
    std::string creator;
    double created = 0.0;
    std::string address;
};

struct Shape {
    int tokens = 0;
    int names = 0;  // distinct names (each in a few spellings)
    int symbols = 0;  // symbols drawn from the names as well: 0 = the name's own
    int creators = 0;  // 0 = no creator
    int time_spread = 0;  // seconds the creation times spread over: small gives ties
    int unreadable_in = 0;  // one creation time in this many cannot be read
};

std::string spelled(int name, int variant)
{
    const std::string base = "Meme Coin " + std::to_string(name);
    switch (variant % 3) {
    case 0:
        return base;
    case 1: {
        std::string upper = base;
        std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
        return upper;
    }
    default:
        return "meme-coin-" + std::to_string(name) + "!";
    }
}

struct Pool {
    std::vector<TokenRecord> holders;  // reserved up front: the index keeps their addresses
    std::vector<Known> known;
    std::vector<bool> pooled;
};

void make_pool(const Shape& shape, std::uint32_t seed, Pool& pool)
{
    std::mt19937 random(seed);
    pool.holders.reserve(std::size_t(shape.tokens));
    for (int i = 0; i < shape.tokens; ++i) {
        json token;
        Known known;
        known.address
            = "0x" + std::to_string(100000 + (random() % 900000)) + "_" + std::to_string(i);
        token["contractAddress"] = known.address;
        const int name = int(random() % std::uint32_t(shape.names));
        token["name"] = spelled(name, int(random()));
        known.names.push_back(normalised_name(token["name"].get<std::string>()));
        if (shape.symbols > 0) {
            token["symbol"] = spelled(int(random() % std::uint32_t(shape.symbols)), int(random()));
            const std::string symbol = normalised_name(token["symbol"].get<std::string>());
            if (symbol != known.names.front())
                known.names.push_back(symbol);
        }
        if (shape.creators > 0) {
            known.creator = "0xdev" + std::to_string(random() % std::uint32_t(shape.creators));
            token["devAddress"] = known.creator;
        }
        const double created = T0 + double(random() % std::uint32_t(shape.time_spread));
        if (shape.unreadable_in > 0 && random() % std::uint32_t(shape.unreadable_in) == 0) {
            token["createTime"] = random() % 2 ? "soon" : "nan";
            known.created = LATEST;
        } else if (random() % 4 == 0) {
            token["createTime"] = std::to_string(std::int64_t(created));
            known.created = created;
        } else {
            token["createTime"] = created;
            known.created = created;
        }
        pool.holders.push_back(make_token_record(token));
        pool.known.push_back(known);
        pool.pooled.push_back(true);
    }
}

bool earlier(const Known& a, const Known& b)
{
    return a.created != b.created ? a.created < b.created : a.address < b.address;
}

bool share_name(const Known& a, const Known& b)
{
    return std::any_of(a.names.begin(), a.names.end(), [&](const std::string& name) {
        return std::find(b.names.begin(), b.names.end(), name) != b.names.end();
    });
}

PoolCounts reference_counts(const Pool& pool, std::size_t token)
{
    const Known& self = pool.known[token];
    std::uint32_t names = 1;
    std::uint32_t creators = 1;
    for (std::size_t other = 0; other < pool.known.size(); ++other) {
        if (other == token || !pool.pooled[other] || !earlier(pool.known[other], self))
            continue;
        names += share_name(pool.known[other], self) ? 1 : 0;
        creators += !self.creator.empty() && pool.known[other].creator == self.creator ? 1 : 0;
    }
    PoolCounts counts;
    if (!self.names.empty())
        counts.same_name = names;
    if (!self.creator.empty())
        counts.same_creator = creators;
    return counts;
}

// The tokens whose count `token` is part of, each once.
std::vector<const TokenRecord*> reference_later(const Pool& pool, std::size_t token)
{
    const Known& self = pool.known[token];
    std::vector<const TokenRecord*> later;
    for (std::size_t other = 0; other < pool.known.size(); ++other) {
        const Known& them = pool.known[other];
        if (other != token && pool.pooled[other] && earlier(self, them)
            && (share_name(self, them) || (!self.creator.empty() && them.creator == self.creator)))
            later.push_back(&pool.holders[other]);
    }
    std::sort(later.begin(), later.end());
    return later;
}

std::vector<const TokenRecord*> distinct(std::vector<const TokenRecord*> tokens)
{
    std::sort(tokens.begin(), tokens.end());
    tokens.erase(std::unique(tokens.begin(), tokens.end()), tokens.end());
    return tokens;
}

json whole_record(int n, const std::string& name, const std::string& symbol, double created)
{
    json token = scored_token(n);
    token["name"] = name;
    token["symbol"] = symbol;
    token["devAddress"] = "0xdev";
    token["createTime"] = created;
    return token;
}

}  // namespace

Q_DECLARE_METATYPE(Shape)

class PoolNameCountsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void counts_in_large_groups_match_the_reference_data()
    {
        QTest::addColumn<Shape>("shape");
        QTest::addColumn<int>("leave_in");  // one token in this many leaves

        QTest::newRow("one name for all, spread times")
            << Shape { 2500, 1, 0, 3, 1'000'000, 0 } << 3;
        QTest::newRow("few names, names and symbols cross")
            << Shape { 2500, 4, 4, 20, 100'000, 0 } << 4;
        QTest::newRow("many ties in creation time") << Shape { 2500, 3, 5, 7, 40, 0 } << 5;
        QTest::newRow("unreadable creation times count as latest")
            << Shape { 2500, 2, 3, 5, 500, 6 } << 3;
        QTest::newRow("fifty names, one creator") << Shape { 3000, 50, 50, 1, 10'000, 50 } << 2;
    }

    void counts_in_large_groups_match_the_reference()
    {
        QFETCH(Shape, shape);
        QFETCH(int, leave_in);
        Pool pool;
        make_pool(shape, std::uint32_t(shape.tokens + shape.names), pool);
        PoolNameIndex index;
        for (const TokenRecord& holder : pool.holders)
            index.add(holder);

        // Some leave; each tells which counts fell.
        std::mt19937 random(7);
        for (std::size_t token = 0; token < pool.holders.size(); ++token) {
            if (random() % std::uint32_t(leave_in) != 0)
                continue;
            const auto expected = reference_later(pool, token);
            std::vector<const TokenRecord*> fell;
            index.forget(pool.holders[token], &fell);
            pool.pooled[token] = false;
            QCOMPARE(distinct(fell), expected);
        }

        for (std::size_t token = 0; token < pool.holders.size(); ++token) {
            const PoolCounts counts = index.counts(pool.holders[token]);
            if (!pool.pooled[token]) {
                QCOMPARE(counts, PoolCounts {});
                continue;
            }
            const PoolCounts expected = reference_counts(pool, token);
            if (counts != expected)
                QFAIL(qPrintable(QStringLiteral("token %1: same name %2 (expected %3), same "
                                                "creator %4 (expected %5)")
                                     .arg(token)
                                     .arg(counts.same_name.value_or(0))
                                     .arg(expected.same_name.value_or(0))
                                     .arg(counts.same_creator.value_or(0))
                                     .arg(expected.same_creator.value_or(0))));
            if (token % 16 == 0) {
                std::vector<const TokenRecord*> later;
                index.later_tokens(pool.holders[token], later);
                QCOMPARE(distinct(later), reference_later(pool, token));
            }
        }
    }

    void a_record_refiles_only_when_what_files_it_changes_data()
    {
        QTest::addColumn<json>("change");
        QTest::addColumn<bool>("moves");

        QTest::newRow("the same whole record") << json::object() << false;
        QTest::newRow("the name in another spelling") << json { { "name", "PEPE!" } } << false;
        QTest::newRow("the creation time as text")
            << json { { "createTime", "1700000000" } } << false;
        QTest::newRow("a price") << json { { "price", 2.5 } } << false;
        QTest::newRow("another name") << json { { "name", "Doge" } } << true;
        QTest::newRow("another symbol") << json { { "symbol", "DOGE" } } << true;
        QTest::newRow("another creator") << json { { "devAddress", "0xother" } } << true;
        QTest::newRow("a later creation time") << json { { "createTime", T0 + 9 } } << true;
        QTest::newRow("an unreadable creation time") << json { { "createTime", "soon" } } << true;
    }

    void a_record_refiles_only_when_what_files_it_changes()
    {
        QFETCH(json, change);
        QFETCH(bool, moves);
        json first = whole_record(1, "Pepe", "PEPE", T0);
        std::vector<TokenRecord> holders;
        holders.push_back(make_token_record(first));
        holders.push_back(make_token_record(whole_record(2, "pepe", "PEPE", T0 + 1)));
        PoolNameIndex index;
        for (const TokenRecord& holder : holders)
            index.add(holder);

        const PoolNameIndex::Filing before = PoolNameIndex::filing_of(holders[0]);
        first.update(change);
        holders[0]->merge(first, [](std::string_view) {});
        std::vector<const TokenRecord*> moved;
        QCOMPARE(index.refile(holders[0], before, &moved), moves);
        // Only a move tells the later token its count changed.
        QCOMPARE(moved.empty(), !moves);
        if (!moves) {
            QCOMPARE(index.counts(holders[0]), (PoolCounts { 1, 1 }));
            QCOMPARE(index.counts(holders[1]), (PoolCounts { 2, 2 }));
        }
        // Moved or not, the index is the one the records make afresh.
        PoolNameIndex fresh;
        for (const TokenRecord& holder : holders)
            fresh.add(holder);
        QCOMPARE(index.entries(), fresh.entries());
        for (const TokenRecord& holder : holders)
            QCOMPARE(index.counts(holder), fresh.counts(holder));
    }

    // A whole record sent again, names unchanged, leaves the token where it
    // was: the counts of its name stay, including those of equal times.
    void a_whole_record_update_keeps_the_counts()
    {
        TokenStore store;
        TokenRule rule;
        rule.excludes_copycats = true;
        store.set_rule(rule);
        store.handle_new_tokens(
            json::array({ whole_record(1, "Pepe", "PEPE", T0), whole_record(2, "pepe", "P2", T0),
                whole_record(3, "PEPE", "P3", T0 + 1) }),
            T0);
        const std::size_t entries = store.pool_names().entries();
        for (int round = 0; round < 3; ++round) {
            json again = whole_record(1, "Pepe", "PEPE", T0);
            again["price"] = 1.0 + round;
            store.handle_update_tokens(json::array({ again }), T0 + 2 + round);
        }
        QCOMPARE(store.pool_counts(numbered_address(1)).same_name, 1u);
        QCOMPARE(store.pool_counts(numbered_address(2)).same_name, 2u);
        QCOMPARE(store.pool_counts(numbered_address(3)).same_name, 3u);
        QCOMPARE(store.pool_counts(numbered_address(3)).same_creator, 3u);
        QVERIFY(store.right_table_candidates().passes(numbered_address(1)));
        QVERIFY(!store.right_table_candidates().passes(numbered_address(3)));
        QCOMPARE(store.pool_names().entries(), entries);
    }
};

QTEST_APPLESS_MAIN(PoolNameCountsTest)
#include "tst_pool_name_counts.moc"
