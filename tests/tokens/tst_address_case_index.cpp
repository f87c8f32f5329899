/*
 * Table-driven checks of a lookup that returns the indexed addresses which may equal a key once
 * case is ignored. A row gives the addresses to add, those to remove again, a key and the expected
 * candidates; one test body replays the row on a fresh index and compares the outcome as a set.
 * ASCII letters are folded, while an address with other characters is offered even for a key it
 * does not match, so a candidate is a suggestion the caller still has to confirm.
 */
#include "tokens/address_case_index.h"

#include <QtTest>

#include <algorithm>
#include <list>
#include <set>
#include <string>
#include <vector>

using monitor::AddressCaseIndex;

namespace {

using Strings = std::vector<std::string>;

}  // namespace

// Test columns need the type known to Qt's meta-type system, and the macro has to stand outside
// the namespace that holds the alias.
Q_DECLARE_METATYPE(Strings)

class TestAddressCaseIndex : public QObject {
    Q_OBJECT

private slots:
    void candidates_data();
    void candidates();
};

void TestAddressCaseIndex::candidates_data()
{
    QTest::addColumn<Strings>("added");
    QTest::addColumn<Strings>("removed");
    QTest::addColumn<std::string>("key");
    QTest::addColumn<Strings>("expected");

    const std::string kelvin = "0x\u212Abc";  // KELVIN SIGN, lower case k
    const std::string umlaut = "0x\u00C4bc";
    QTest::newRow("exact") << Strings { "0xabc" } << Strings {} << std::string("0xabc")
                           << Strings { "0xabc" };
    QTest::newRow("every case variant")
        << Strings { "0xABC", "0xAbc", "0xabd", "0xab" } << Strings {} << std::string("0xabc")
        << Strings { "0xABC", "0xAbc" };
    const std::string mixed = "0x5aF3BcDe9012aBcDeF3456aBcDeF7890aBcDeF12";
    // Copies of the right length, so that transform has room to write into.
    std::string lower = mixed;
    std::string upper = mixed;
    std::transform(
        mixed.begin(), mixed.end(), lower.begin(), [](char c) { return std::tolower(c); });
    std::transform(
        mixed.begin(), mixed.end(), upper.begin(), [](char c) { return std::toupper(c); });
    // The third address keeps 41 of the 42 characters and ends in 3 instead of 2: a comparison
    // that skipped the tail would accept it.
    QTest::newRow("full-length address, letters in every word and the tail") << Strings { upper,
        mixed, mixed.substr(0, 41) + "3" } << Strings {} << lower << Strings { upper, mixed };
    // 'A' and 'Z' end the range that folds; '@', '[', '`' and '{' lie
    // just outside it.
    QTest::newRow("A and Z fold, their neighbours do not")
        << Strings { "0xAZazAZazAZ", "0x@[`{@[`{@[" } << Strings {} << std::string("0xazAZazAZaz")
        << Strings { "0xAZazAZazAZ" };
    QTest::newRow("miss") << Strings { "0xABC" } << Strings {} << std::string("0xabd")
                          << Strings {};
    QTest::newRow("removed variant") << Strings { "0xABC", "0xAbc" } << Strings { "0xABC" }
                                     << std::string("0xabc") << Strings { "0xAbc" };
    QTest::newRow("non-ASCII offered for any key")
        << Strings { kelvin, umlaut, "0xABC" } << Strings {} << std::string("0xzzz")
        << Strings { kelvin, umlaut };
    // Unicode lower-cases the Kelvin address to this very key, so a removal that missed it would
    // show up here.
    QTest::newRow("non-ASCII removed") << Strings { kelvin, "0xKBC" } << Strings { kelvin }
                                       << std::string("0xkbc") << Strings { "0xKBC" };
    QTest::newRow("non-ASCII key finds only non-ASCII")
        << Strings { "0xABC", umlaut } << Strings {} << std::string("0x\u00E4bc")
        << Strings { umlaut };
}

void TestAddressCaseIndex::candidates()
{
    QFETCH(Strings, added);
    QFETCH(Strings, removed);
    QFETCH(std::string, key);
    QFETCH(Strings, expected);

    // The index keeps pointers: the addresses stay at fixed places for as
    // long as they are indexed, as the pool's keys do.
    std::list<std::string> pool;
    AddressCaseIndex index;
    // emplace_back returns the string inside the list, so the index points at that one and not at
    // the row's.
    for (const std::string& address : added)
        index.add(pool.emplace_back(address));
    for (const std::string& address : removed) {
        const auto held = std::find(pool.begin(), pool.end(), address);
        // The index lets go of the address while its string still exists; erasing the node first
        // would leave a dangling pointer behind. A removed address must therefore be one of the
        // added ones.
        index.remove(*held);
        pool.erase(held);
    }
    QCOMPARE(index.size(), pool.size());

    // A set, because the order of the candidates is left open.
    std::set<std::string> found;
    for (const std::string* address : index.candidates(key))
        found.insert(*address);
    QCOMPARE(found, std::set<std::string>(expected.begin(), expected.end()));
}

QTEST_APPLESS_MAIN(TestAddressCaseIndex)
#include "tst_address_case_index.moc"
