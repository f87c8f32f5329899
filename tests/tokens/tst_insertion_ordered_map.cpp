/*
 * Checks a string-keyed map that iterates in the order its keys were inserted. The order tests
 * change a small map and read it back as a list of pairs, since lookups alone would not reveal a
 * wrong order. Overwriting a value keeps the key's place, whereas erasing gives it up, so a key
 * that returns goes to the end.
 */
#include "tokens/insertion_ordered_map.h"

#include <QtTest>

#include <string>
#include <vector>

using Map = monitor::InsertionOrderedMap<int>;
using Entries = std::vector<std::pair<std::string, int>>;
// The alias is needed here: the comma inside the full type would split it into two macro
// arguments.
Q_DECLARE_METATYPE(Entries)

namespace {

// Copies the entries in iteration order, so one comparison covers keys, values and order.
std::vector<std::pair<std::string, int>> entries_of(const Map& map)
{
    std::vector<std::pair<std::string, int>> entries;
    for (const auto& [key, value] : map)
        entries.emplace_back(key, value);
    return entries;
}

}  // namespace

class TestInsertionOrderedMap : public QObject {
    Q_OBJECT

private slots:
    void assignment_keeps_the_place();
    void reinsertion_goes_to_the_end();
    void erase_keeps_the_order_of_the_rest_data();
    void erase_keeps_the_order_of_the_rest();
    void find_and_contains_follow_erase();
};

void TestInsertionOrderedMap::assignment_keeps_the_place()
{
    Map map;
    // Inserted as b, a, c, so a map that sorted its keys would fail.
    map.insert_or_assign("b", 1);
    map.insert_or_assign("a", 2);
    map.insert_or_assign("c", 3);
    map.insert_or_assign("b", 10);
    const std::vector<std::pair<std::string, int>> expected
        = { { "b", 10 }, { "a", 2 }, { "c", 3 } };
    QVERIFY(entries_of(map) == expected);
    QCOMPARE(map.size(), std::size_t(3));
}

void TestInsertionOrderedMap::reinsertion_goes_to_the_end()
{
    Map map;
    map.insert_or_assign("b", 1);
    map.insert_or_assign("a", 2);
    map.insert_or_assign("c", 3);
    QVERIFY(map.erase("b"));
    map.insert_or_assign("b", 4);
    const std::vector<std::pair<std::string, int>> expected
        = { { "a", 2 }, { "c", 3 }, { "b", 4 } };
    QVERIFY(entries_of(map) == expected);
}

void TestInsertionOrderedMap::erase_keeps_the_order_of_the_rest_data()
{
    QTest::addColumn<std::string>("erased");
    QTest::addColumn<Entries>("expected");
    QTest::newRow("first") << std::string("a") << Entries { { "b", 2 }, { "c", 3 }, { "d", 4 } };
    QTest::newRow("middle") << std::string("b") << Entries { { "a", 1 }, { "c", 3 }, { "d", 4 } };
    QTest::newRow("last") << std::string("c") << Entries { { "a", 1 }, { "b", 2 }, { "d", 4 } };
}

// Each end of the order is linked apart from the middle: erasing at either
// end and then inserting must leave every entry reachable, in order.
void TestInsertionOrderedMap::erase_keeps_the_order_of_the_rest()
{
    QFETCH(std::string, erased);
    QFETCH(Entries, expected);
    Map map;
    map.insert_or_assign("a", 1);
    map.insert_or_assign("b", 2);
    map.insert_or_assign("c", 3);
    QVERIFY(map.erase(erased));
    // Inserting after the erasure shows whether the end of the order was mended: with "c" gone,
    // "d" has to follow "b".
    map.insert_or_assign("d", 4);
    QVERIFY(entries_of(map) == expected);
    QCOMPARE(map.size(), std::size_t(3));
}

void TestInsertionOrderedMap::find_and_contains_follow_erase()
{
    Map map;
    map.insert_or_assign("a", 1);
    map.insert_or_assign("b", 2);
    // erase() reports whether the key was there, so a miss gives false.
    QVERIFY(!map.erase("zz"));
    QVERIFY(map.erase("a"));
    QVERIFY(!map.contains("a"));
    QVERIFY(map.find("a") == map.end());
    QCOMPARE(map.find("b")->second, 2);
    // The value can be changed through the iterator. With "a" gone "b" is the first entry, so
    // begin() must show the 5.
    map.find("b")->second = 5;
    QCOMPARE(map.begin()->second, 5);
    // The only entry left is both ends of the order at once.
    QVERIFY(map.erase("b"));
    QVERIFY(map.empty());
}

QTEST_APPLESS_MAIN(TestInsertionOrderedMap)
#include "tst_insertion_ordered_map.moc"
