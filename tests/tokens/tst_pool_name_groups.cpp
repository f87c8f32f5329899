// The name index through the shapes its groups take: a key of one token, a
// few tokens, a larger group whose block grows and shrinks, and back again, a
// group emptied, members moving within their group, equal creation times,
// unreadable ones and two holders of one address. After every step each
// pooled token's counts, the tokens after it, and the entries are checked
// against a reference worked out here token by token.

#include "tokens/name_key.h"
#include "tokens/pool_name_index.h"

#include <QtTest>

#include <algorithm>
#include <limits>

using namespace monitor;
using nlohmann::json;

namespace {

constexpr double T0 = 1'700'000'000.0;

// One pool under test: the holders stay put, as the pool's entries do.
struct Pool {
    std::vector<json> tokens;
    std::vector<TokenRecord> holders;
    std::vector<bool> pooled;
    PoolNameIndex index;
};

std::vector<std::string> names_of(const json& token)
{
    std::vector<std::string> names;
    for (const char* field : { "name", "symbol" }) {
        if (!token.contains(field) || !token[field].is_string())
            continue;
        const std::string name = normalised_name(token[field].get<std::string>());
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    return names;
}

std::string creator_of(const json& token)
{
    return token.contains("devAddress") ? token["devAddress"].get<std::string>() : std::string();
}

double created_of(const json& token)
{
    const json& created = token["createTime"];
    return created.is_number() ? created.get<double>() : std::numeric_limits<double>::infinity();
}

// Earlier: created before, or at the same time with a smaller address.
bool earlier(const json& a, const json& b)
{
    const double a_created = created_of(a);
    const double b_created = created_of(b);
    if (a_created != b_created)
        return a_created < b_created;
    return a["contractAddress"].get<std::string>() < b["contractAddress"].get<std::string>();
}

bool share_name(const json& a, const json& b)
{
    const auto theirs = names_of(b);
    for (const std::string& name : names_of(a)) {
        if (std::find(theirs.begin(), theirs.end(), name) != theirs.end())
            return true;
    }
    return false;
}

bool share_creator(const json& a, const json& b)
{
    return !creator_of(a).empty() && creator_of(a) == creator_of(b);
}

PoolCounts reference_counts(const Pool& pool, std::size_t token)
{
    const json& self = pool.tokens[token];
    std::uint32_t names = 1;
    std::uint32_t creators = 1;
    for (std::size_t other = 0; other < pool.tokens.size(); ++other) {
        if (other == token || !pool.pooled[other] || !earlier(pool.tokens[other], self))
            continue;
        names += share_name(pool.tokens[other], self) ? 1 : 0;
        creators += share_creator(pool.tokens[other], self) ? 1 : 0;
    }
    PoolCounts counts;
    if (!names_of(self).empty())
        counts.same_name = names;
    if (!creator_of(self).empty())
        counts.same_creator = creators;
    return counts;
}

std::vector<const TokenRecord*> reference_later(const Pool& pool, std::size_t token)
{
    const json& self = pool.tokens[token];
    std::vector<const TokenRecord*> later;
    for (std::size_t other = 0; other < pool.tokens.size(); ++other) {
        const json& them = pool.tokens[other];
        if (other != token && pool.pooled[other] && earlier(self, them)
            && (share_name(self, them) || share_creator(self, them)))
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

std::size_t reference_entries(const Pool& pool)
{
    std::size_t entries = 0;
    for (std::size_t token = 0; token < pool.tokens.size(); ++token) {
        if (pool.pooled[token])
            entries += names_of(pool.tokens[token]).size()
                + (creator_of(pool.tokens[token]).empty() ? 0 : 1);
    }
    return entries;
}

json token(const std::string& address, const std::string& name, const std::string& symbol,
    const std::string& creator, const json& created)
{
    json made { { "contractAddress", address }, { "name", name }, { "symbol", symbol },
        { "createTime", created } };
    if (!creator.empty())
        made["devAddress"] = creator;
    return made;
}

// `count` tokens of one name and one creator, created a second apart.
json one_name(int count, const std::string& name = "Pepe")
{
    json tokens = json::array();
    for (int i = 0; i < count; ++i)
        tokens.push_back(token(std::string("0xa").append(std::to_string(10 + i)), name,
            std::string("S").append(std::to_string(i)), "0xdev", T0 + i));
    return tokens;
}

}  // namespace

class PoolNameGroupsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Steps: "+i" adds token i, "-i" forgets it (the counts that fell are
    // checked), "i:field=value" changes its record and refiles it (the
    // counts that moved are checked); a number value is sent as a number.
    void counts_follow_every_step_data()
    {
        QTest::addColumn<json>("tokens");
        QTest::addColumn<json>("steps");

        QTest::newRow("a pair grows into a block and falls back to slots")
            << one_name(6)
            << json::array({ "+0", "+1", "+2", "+3", "+4", "+5", "-5", "-4", "-3", "-2", "+2", "+3",
                   "-0", "-1", "-2", "-3" });
        QTest::newRow("a group emptied from its first member on")
            << one_name(7)
            << json::array({ "+0", "+1", "+2", "+3", "+4", "+5", "+6", "-0", "-1", "-2", "-3", "-4",
                   "-5", "-6" });
        json grown_and_emptied = json::array();
        for (int i = 0; i < 20; ++i)
            grown_and_emptied.push_back(std::string("+").append(std::to_string(i)));
        for (int i : { 19, 0, 10, 18, 1, 9, 17, 2, 8, 16, 3, 7, 15, 4, 6, 14, 5, 13, 12, 11 })
            grown_and_emptied.push_back(std::string("-").append(std::to_string(i)));
        QTest::newRow("a group of twenty grows its block, and it shrinks as the group empties")
            << one_name(20) << grown_and_emptied;
        QTest::newRow("arrivals out of order, the earliest last")
            << one_name(6) << json::array({ "+5", "+3", "+4", "+1", "+2", "+0", "-3", "-0", "-5" });
        QTest::newRow("a member moves within its block and its slots")
            << one_name(5)
            << json::array({ "+0", "+1", "+2", "+3", "+4", "4:createTime=1699999999",
                   "0:createTime=1700000010", "-1", "-2", "3:createTime=1699999998",
                   "4:createTime=1700000020" });
        QTest::newRow("a member renamed out of its block and back")
            << one_name(5)
            << json::array({ "+0", "+1", "+2", "+3", "+4", "2:name=Doge", "3:name=Doge",
                   "2:name=pepe", "4:devAddress=0xother", "-0", "-1" });
        json ties = json::array();
        for (const char* address : { "0xf5", "0xe4", "0xd3", "0xc2", "0xb1" })
            ties.push_back(token(address, "Pepe", "PEPE", "0xdev", T0));
        QTest::newRow("equal creation times go by address")
            << ties
            << json::array({ "+0", "+1", "+2", "+3", "+4", "-2", "-4", "+4", "1:createTime=1" });
        json unreadable = json::array();
        unreadable.push_back(token("0xb1", "Pepe", "P", "0xdev", "soon"));
        unreadable.push_back(token("0xa0", "pepe", "Q", "0xdev", "nan"));
        unreadable.push_back(token("0xc2", "PEPE", "R", "0xdev", T0));
        unreadable.push_back(token("0xd3", "Pepe!", "S", "0xdev", "later"));
        unreadable.push_back(token("0xe4", "pe pe", "T", "0xdev", T0 + 5));
        QTest::newRow("unreadable creation times are latest, then by address")
            << unreadable
            << json::array({ "+0", "+1", "+2", "+3", "+4", "-2", "3:createTime=5", "-1" });
        json holders = json::array();
        holders.push_back(token("0xaa", "Pepe", "PEPE", "0xdev", T0));
        holders.push_back(token("0xaa", "Pepe", "PEPE", "0xdev", T0));
        holders.push_back(token("0xbb", "pepe", "FROG", "0xdev", T0 + 1));
        holders.push_back(token("0xaa", "Pepe", "PEPE", "0xdev", T0));
        holders.push_back(token("0x99", "Frog", "pepe", "0xdev", T0));
        QTest::newRow("two holders of one address are one token to a count")
            << holders << json::array({ "+0", "+1", "+2", "+3", "+4", "-1", "-0", "-3" });
        json crossed = json::array();
        crossed.push_back(token("0xa1", "Pepe", "Frog", "", T0));
        crossed.push_back(token("0xa2", "Frog", "Pepe", "", T0 + 1));
        crossed.push_back(token("0xa3", "Pepe", "Doge", "", T0 + 2));
        crossed.push_back(token("0xa4", "Doge", "Frog", "", T0 + 3));
        crossed.push_back(token("0xa5", "frog", "PEPE", "", T0 + 4));
        crossed.push_back(token("0xa6", "pepe", "frog", "", T0 - 1));
        QTest::newRow("names and symbols crossing, pairs shared late")
            << crossed
            << json::array({ "+0", "+2", "+3", "+1", "+4", "+5", "-0", "-1", "5:symbol=Doge",
                   "5:symbol=Frog", "-4", "-5", "-2", "-3" });
    }

    void counts_follow_every_step()
    {
        QFETCH(json, tokens);
        QFETCH(json, steps);
        Pool pool;
        pool.tokens = tokens.get<std::vector<json>>();
        pool.holders.reserve(pool.tokens.size());
        for (const json& made : pool.tokens)
            pool.holders.push_back(make_token_record(made));
        pool.pooled.assign(pool.tokens.size(), false);

        for (const json& step_text : steps) {
            const std::string step = step_text.get<std::string>();
            if (step[0] == '+' || step[0] == '-') {
                const std::size_t token = std::stoul(step.substr(1));
                if (step[0] == '+') {
                    pool.index.add(pool.holders[token]);
                    pool.pooled[token] = true;
                } else {
                    const auto expected = reference_later(pool, token);
                    std::vector<const TokenRecord*> fell;
                    pool.index.forget(pool.holders[token], &fell);
                    pool.pooled[token] = false;
                    QCOMPARE(distinct(fell), expected);
                }
            } else {
                const std::size_t colon = step.find(':');
                const std::size_t equals = step.find('=');
                const std::size_t token = std::stoul(step.substr(0, colon));
                const std::string field = step.substr(colon + 1, equals - colon - 1);
                const std::string value = step.substr(equals + 1);
                const bool number = value.find_first_not_of("0123456789.") == std::string::npos;
                const auto before_later = reference_later(pool, token);
                const auto filed = PoolNameIndex::filing_of(pool.holders[token]);
                json& changed = pool.tokens[token];
                changed[field] = number ? json(std::stod(value)) : json(value);
                pool.holders[token]->merge(changed, [](std::string_view) {});
                std::vector<const TokenRecord*> moved;
                QVERIFY(pool.index.refile(pool.holders[token], filed, &moved));
                auto expected = before_later;
                const auto after_later = reference_later(pool, token);
                expected.insert(expected.end(), after_later.begin(), after_later.end());
                QCOMPARE(distinct(moved), distinct(expected));
            }
            QCOMPARE(pool.index.entries(), reference_entries(pool));
            for (std::size_t token = 0; token < pool.tokens.size(); ++token) {
                const PoolCounts counts = pool.index.counts(pool.holders[token]);
                if (!pool.pooled[token]) {
                    QCOMPARE(counts, PoolCounts {});
                    continue;
                }
                const PoolCounts expected = reference_counts(pool, token);
                if (counts != expected)
                    QFAIL(qPrintable(QStringLiteral("after %1, token %2: same name %3 (expected "
                                                    "%4), same creator %5 (expected %6)")
                                         .arg(QString::fromStdString(step))
                                         .arg(token)
                                         .arg(counts.same_name.value_or(0))
                                         .arg(expected.same_name.value_or(0))
                                         .arg(counts.same_creator.value_or(0))
                                         .arg(expected.same_creator.value_or(0))));
                std::vector<const TokenRecord*> later;
                pool.index.later_tokens(pool.holders[token], later);
                QCOMPARE(distinct(later), reference_later(pool, token));
            }
        }
    }

    // Many keys coming and going in a small table: it grows, its slots close
    // up after each leave, and what is left is found and counted.
    void a_table_under_churn_keeps_every_key_and_levels_off()
    {
        Pool pool;
        constexpr int TOKENS = 3000;
        for (int i = 0; i < TOKENS; ++i)
            pool.tokens.push_back(token(std::string("0x").append(std::to_string(100000 + i)),
                std::string("Coin ").append(std::to_string(i % 700)),
                std::string("C").append(std::to_string(i % 1100)),
                std::string("0xdev").append(std::to_string(i % 300)), T0 + (i % 50)));
        pool.holders.reserve(pool.tokens.size());
        for (const json& made : pool.tokens)
            pool.holders.push_back(make_token_record(made));
        pool.pooled.assign(pool.tokens.size(), false);
        // A window of 600 tokens slides over the 3,000.
        for (int i = 0; i < TOKENS; ++i) {
            pool.index.add(pool.holders[std::size_t(i)]);
            pool.pooled[std::size_t(i)] = true;
            if (i >= 600) {
                pool.index.forget(pool.holders[std::size_t(i - 600)]);
                pool.pooled[std::size_t(i - 600)] = false;
            }
        }
        QCOMPARE(pool.index.entries(), reference_entries(pool));
        for (std::size_t token = TOKENS - 600; token < TOKENS; token += 7)
            QCOMPARE(pool.index.counts(pool.holders[token]), reference_counts(pool, token));
        for (std::size_t token = TOKENS - 600; token < TOKENS; ++token)
            pool.index.forget(pool.holders[token]);
        QCOMPARE(pool.index.entries(), std::size_t(0));
        QCOMPARE(pool.index.counts(pool.holders.back()), PoolCounts {});
    }
};

QTEST_APPLESS_MAIN(PoolNameGroupsTest)
#include "tst_pool_name_groups.moc"
