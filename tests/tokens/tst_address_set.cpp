#include <QtTest>

#include <map>
#include <random>
#include <string>
#include <string_view>

#include "tokens/address_set.h"

using monitor::AddressSet;

class TestAddressSet : public QObject {
    Q_OBJECT

private slots:
    void members_stay_put_and_are_found_again();
};

// Addresses of every length, the empty one and one longer than a chunk of
// the set's storage among them, each inserted twice over many chunks. The
// second insert finds the very member the first made, and no later insert
// moves or overwrites an earlier member's text.
void TestAddressSet::members_stay_put_and_are_found_again()
{
    std::mt19937 random(3);
    std::uniform_int_distribution<int> length(0, 100);
    std::uniform_int_distribution<int> letter('A', 'z');
    std::vector<std::string> addresses { "", std::string(200'000, 'x'), "0xAb", "0xaB" };
    for (int i = 0; i < 5'000; ++i) {
        std::string address(static_cast<std::size_t>(length(random)), ' ');
        for (char& c : address)
            c = static_cast<char>(letter(random));
        addresses.push_back(address);
    }

    AddressSet set;
    std::map<std::string, std::string_view> members;
    for (int round = 0; round < 2; ++round) {
        for (const std::string& address : addresses) {
            const auto [member, added] = set.insert(address);
            QCOMPARE(member, std::string_view(address));
            const auto [known, inserted] = members.emplace(address, member);
            QCOMPARE(added, inserted);
            QCOMPARE(static_cast<const void*>(member.data()),
                static_cast<const void*>(known->second.data()));
        }
    }
    QCOMPARE(set.size(), members.size());
    for (const auto& [address, member] : members) {
        QCOMPARE(member, std::string_view(address));
        QVERIFY(set.contains(address));
    }
    QVERIFY(!set.contains("0xAB"));
    QCOMPARE(set.count("0xAb"), std::size_t(1));
}

QTEST_APPLESS_MAIN(TestAddressSet)
#include "tst_address_set.moc"
