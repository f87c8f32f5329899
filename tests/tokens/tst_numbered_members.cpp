/*
 * Checks a listing of a JSON object's members that pairs each one's id with pointers to its name
 * and value. The tests walk the members in the object's own order, look them up by key and make
 * sure that other kinds of JSON value are refused. The pointers lead into the object itself, so it
 * has to outlive the listing.
 */
#include "tokens/numbered_members.h"
#include "tokens/record_key_names.h"

#include <QtTest>

#include <stdexcept>
#include <string>

using monitor::NumberedMembers;
using monitor::RecordKey;
using nlohmann::json;

Q_DECLARE_METATYPE(json)

class TestNumberedMembers : public QObject {
    Q_OBJECT

private slots:
    void lists_every_member_in_order_data();
    void lists_every_member_in_order();
    void finds_by_key();
    void refuses_a_non_object();
};

namespace {

// Numbers and texts alternate: member_0 holds 0, member_1 holds "1". The object sorts by name, so
// member_10 comes before member_2.
json object_of(int count)
{
    json object = json::object();
    for (int i = 0; i < count; ++i)
        object["member_" + std::to_string(i)] = i % 2 == 0 ? json(i) : json(std::to_string(i));
    return object;
}

}  // namespace

void TestNumberedMembers::lists_every_member_in_order_data()
{
    QTest::addColumn<json>("object");
    QTest::newRow("empty") << json::object();
    QTest::newRow("an update's fifteen") << object_of(15);
    QTest::newRow("as many as held in place") << object_of(64);
    QTest::newRow("one more, on the heap") << object_of(65);
    QTest::newRow("three hundred") << object_of(300);
}

void TestNumberedMembers::lists_every_member_in_order()
{
    QFETCH(json, object);
    const NumberedMembers numbered(object);
    const auto members = numbered.members();
    QCOMPARE(members.size(), object.size());
    auto expected = object.get_ref<const json::object_t&>().begin();
    for (const auto& [id, name, value] : members) {
        // Pointers are compared, so an equal copy of the name or value would fail.
        QCOMPARE(name, &expected->first);
        QCOMPARE(value, &expected->second);
        // The lookup gives an optional, so a name without any id fails here too.
        QCOMPARE(std::optional(id), monitor::find_key_id(*name));
        ++expected;
    }
}

void TestNumberedMembers::finds_by_key()
{
    // The names end at member_69, which makes member_70 the nearest miss; 70 members are also more
    // than the 64 held in place.
    const json object = object_of(70);
    const NumberedMembers numbered(object);
    for (const auto& [name, value] : object.items())
        QCOMPARE(numbered.find(RecordKey(name)), &value);
    QCOMPARE(numbered.find(RecordKey("member_70")), nullptr);
    QCOMPARE(numbered.find(RecordKey("")), nullptr);
}

void TestNumberedMembers::refuses_a_non_object()
{
    // Null is among them: it must not pass for an empty object.
    for (const json& value : { json(nullptr), json(1), json("text"), json::array({ 1 }) })
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, NumberedMembers { value });
}

QTEST_APPLESS_MAIN(TestNumberedMembers)
#include "tst_numbered_members.moc"
