#include "tokens/ranked_candidates.h"

#include <QtTest>

#include <cmath>

using monitor::CandidateMap;
using monitor::TokenRecord;
using nlohmann::json;

Q_DECLARE_METATYPE(json)

class TestRankedCandidates : public QObject {
    Q_OBJECT

private slots:
    void top_ranked_data();
    void top_ranked();
};

void TestRankedCandidates::top_ranked_data()
{
    QTest::addColumn<json>("scores");  // in insertion order; null: no score key
    QTest::addColumn<int>("limit");
    QTest::addColumn<json>("expected");  // addresses, best first

    QTest::newRow("highest first") << json { 10, 30, 20 } << 50 << json { "c1", "c2", "c0" };
    QTest::newRow("ties keep insertion order")
        << json { 5, 9, 5, 9 } << 50 << json { "c1", "c3", "c0", "c2" };
    QTest::newRow("cut to the limit, ties decided by insertion")
        << json { 1, 7, 7, 7, 3 } << 2 << json { "c1", "c2" };
    QTest::newRow("no number counts as 0")
        << json { "99", nullptr, -1, true, 0.5 } << 50 << json { "c3", "c4", "c0", "c1", "c2" };
    QTest::newRow("NaN counts as 0")
        << json { std::nan(""), -1, 0 } << 50 << json { "c0", "c2", "c1" };
    QTest::newRow("equal numbers of either kind tie")
        << json { 45.0, 45, 46 } << 50 << json { "c2", "c0", "c1" };
    QTest::newRow("a limit of 0") << json { 1, 2 } << 0 << json::array();
}

void TestRankedCandidates::top_ranked()
{
    QFETCH(json, scores);
    QFETCH(int, limit);
    QFETCH(json, expected);

    CandidateMap candidates;
    for (std::size_t i = 0; i < scores.size(); ++i) {
        auto record = std::make_shared<monitor::CompactRecord>();
        if (!scores[i].is_null())
            record->set(monitor::SCORE_KEY, scores[i]);
        candidates.insert_or_assign(std::string("c").append(std::to_string(i)), record);
    }
    json ranked = json::array();
    for (const auto* entry : monitor::top_ranked_candidates(candidates, std::size_t(limit)))
        ranked.push_back(entry->first);
    QCOMPARE(ranked, expected);
}

QTEST_APPLESS_MAIN(TestRankedCandidates)
#include "tst_ranked_candidates.moc"
