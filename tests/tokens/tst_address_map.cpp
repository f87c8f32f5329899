/*
 * Checks a string-keyed hash map against std::unordered_map and for the guarantees that code
 * holding pointers or iterators into it relies on. One test drives both maps through the same
 * random operations, comparing results at each step and the whole contents now and then. The
 * others check that entries keep their place in memory while the table grows, that an erasure
 * leaves iterators to other entries usable, and that at() throws for a missing key.
 */
#include <QtTest>

#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "tokens/address_map.h"

using monitor::AddressMap;

namespace {

using Model = std::unordered_map<std::string, int>;

// What the map holds, read through its iteration, by key.
std::map<std::string, int> contents(const AddressMap<int>& map)
{
    // Sorted by key, so two maps that iterate in different orders still compare equal when they
    // hold the same entries.
    std::map<std::string, int> seen;
    for (const auto& [key, value] : map) {
        // A key met twice gets an extra entry under a marked name; otherwise a repeated visit
        // would vanish in the result.
        if (!seen.emplace(key, value).second)
            seen[key + " (twice)"] = value;
    }
    return seen;
}

// The model cannot repeat a key, so a plain copy into sorted order is enough.
std::map<std::string, int> contents(const Model& model)
{
    return { model.begin(), model.end() };
}

}  // namespace

class TestAddressMap : public QObject {
    Q_OBJECT

private slots:
    void matches_a_standard_map_data();
    void matches_a_standard_map();
    void entries_stay_put_while_the_table_grows();
    void erasing_leaves_other_iterators_valid();
    void at_throws_for_an_absent_key();
};

// Random insertions, assignments, erasures and lookups over a small key
// space, so probes run through erased slots and the table regrows both for
// growth and for its erased slots. The keys include the empty one and keys
// longer than any address.
void TestAddressMap::matches_a_standard_map_data()
{
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<int>("keys");
    // 20'000 steps over 12 keys touch each about 1,670 times, so slots are emptied and refilled
    // again and again; with 5000 keys it is about 4 times, and the table grows large instead.
    QTest::newRow("few keys, many erasures") << 1u << 12;
    QTest::newRow("a hundred keys") << 2u << 100;
    QTest::newRow("thousands of keys") << 3u << 5000;
    QTest::newRow("three hundred keys") << 4u << 300;
}

void TestAddressMap::matches_a_standard_map()
{
    QFETCH(unsigned, seed);
    QFETCH(int, keys);
    std::mt19937 random(seed);
    // Gives 0 to below - 1. All draws share one generator, so adding or moving a draw changes the
    // whole sequence after it.
    const auto pick
        = [&](int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); };
    // Number 0 is the empty key, 14 (a multiple of 7) is 70 k's and "14", 72 characters in all,
    // and 15 is "0x15".
    const auto key_of = [&](int number) {
        if (number == 0)
            return std::string();
        return number % 7 == 0 ? std::string(70, 'k') + std::to_string(number)
                               : "0x" + std::to_string(number);
    };

    AddressMap<int> map;
    Model model;
    for (int step = 0; step < 20'000; ++step) {
        const std::string key = key_of(pick(keys));
        const int value = pick(1000);
        // Six equally likely cases: 0 to 3 may change the maps, 4 and 5 fall to the default and
        // only look up.
        switch (pick(6)) {
        case 0: {
            // No value is passed: the model gives a new key 0 and leaves a present one as it is,
            // and the map has to agree.
            const auto [entry, added] = map.try_emplace(key);
            QCOMPARE(added, model.try_emplace(key).second);
            QCOMPARE(entry->first, key);
            QCOMPARE(entry->second, model.at(key));
            break;
        }
        case 1: {
            const auto [entry, added] = map.insert_or_assign(key, value);
            QCOMPARE(added, model.insert_or_assign(key, value).second);
            QCOMPARE(entry->second, value);
            break;
        }
        case 2:
            QCOMPARE(map.erase(key), model.erase(key));
            break;
        case 3:
            // Erases by iterator instead of by key. The model follows only on a hit, so a false
            // hit makes the sizes differ after the switch.
            if (const auto hit = map.find(key); hit != map.end()) {
                map.erase(hit);
                model.erase(key);
            }
            break;
        default: {
            QCOMPARE(map.contains(key), model.contains(key));
            QCOMPARE(map.count(key), model.count(key));
            // at() throws for an absent key, so it is called only for keys the model holds.
            if (model.contains(key))
                QCOMPARE(map.at(key), model.at(key));
        }
        }
        QCOMPARE(map.size(), model.size());
        QCOMPARE(map.empty(), model.empty());
        // A full comparison walks both maps, so it runs only at steps 0, 997, 1994 and so on, 21
        // times in all.
        if (step % 997 == 0)
            QCOMPARE(contents(map), contents(model));
    }
    QCOMPARE(contents(map), contents(model));
}

// The store keeps pointers to the pool's keys in its indexes.
void TestAddressMap::entries_stay_put_while_the_table_grows()
{
    AddressMap<int> map;
    // Addresses of the keys inside the map itself, taken before the erasures and the second round
    // of growth; an entry that moved would leave its pointer stale.
    std::vector<const std::string*> keys;
    for (int i = 0; i < 10'000; ++i)
        keys.push_back(&map.try_emplace("0x" + std::to_string(i)).first->first);
    for (int i = 0; i < 10'000; i += 2)
        map.erase("0x" + std::to_string(i));
    for (int i = 10'000; i < 20'000; ++i)
        map.try_emplace("0x" + std::to_string(i));
    for (int i = 1; i < 10'000; i += 2) {
        QCOMPARE(*keys[std::size_t(i)], "0x" + std::to_string(i));
        // Must be the very same string object, not an equal copy elsewhere.
        QCOMPARE(&map.find(*keys[std::size_t(i)])->first, keys[std::size_t(i)]);
    }
}

// The pool's ceiling erases entries picked in one pass, one after another.
void TestAddressMap::erasing_leaves_other_iterators_valid()
{
    AddressMap<int> map;
    for (int i = 0; i < 1'000; ++i)
        map.insert_or_assign("0x" + std::to_string(i), i);
    std::vector<AddressMap<int>::iterator> picked;
    for (auto entry = map.begin(); entry != map.end(); ++entry) {
        if (entry->second % 3 != 0)
            picked.push_back(entry);
    }
    // Each erasure has to leave the iterators still waiting in the list valid.
    for (const auto& entry : picked)
        map.erase(entry);
    // The multiples of three from 0 to 999 remain: 999 / 3 + 1 = 334.
    QCOMPARE(map.size(), std::size_t(334));
    for (const auto& [key, value] : map)
        QCOMPARE(value % 3, 0);
}

void TestAddressMap::at_throws_for_an_absent_key()
{
    AddressMap<int> map;
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, map.at("0xabsent"));
    // A key that was present and then erased must be just as absent as one never added.
    map.insert_or_assign("0xabc", 1);
    map.erase("0xabc");
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, map.at("0xabc"));
    QVERIFY(map.find("0xabc") == map.end());
}

QTEST_APPLESS_MAIN(TestAddressMap)
#include "tst_address_map.moc"
