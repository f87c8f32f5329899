// Risk marks from a record and the pool's counts: each mark at its
// boundaries, absent, null, texts, NaN and shares out of range; the name
// normalisation that decides which tokens share a name.

#include "tokens/name_key.h"
#include "tokens/token_marks.h"

#include <QtTest>

using namespace monitor;
using nlohmann::json;

Q_DECLARE_METATYPE(nlohmann::json)
Q_DECLARE_METATYPE(monitor::PoolCounts)

namespace {

QString joined(const std::vector<TokenMark>& marks)
{
    return QString::fromStdString(marks_tool_tip(marks)).replace(u'\n', u'|');
}

}  // namespace

class TokenMarksTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mark_data()
    {
        QTest::addColumn<json>("record");
        QTest::addColumn<QString>("marks");

        QTest::newRow("nothing said") << json::object() << "";
        QTest::newRow("sold out") << json { { "devPosition", 2 } } << "开发者已清仓";
        QTest::newRow("sold out as text") << json { { "devPosition", "2" } } << "开发者已清仓";
        QTest::newRow("sold out real") << json { { "devPosition", 2.0 } } << "开发者已清仓";
        QTest::newRow("position 1 is no sale") << json { { "devPosition", 1 } } << "";
        // 2.5 is no position the stream knows: never read as 2.
        QTest::newRow("position 2.5") << json { { "devPosition", 2.5 } } << "";
        QTest::newRow("position null") << json { { "devPosition", nullptr } } << "";
        QTest::newRow("position word") << json { { "devPosition", "sold" } } << "";
        // Sold out says it all: the share sold is not repeated.
        QTest::newRow("sold out hides sold share")
            << json { { "devPosition", 2 }, { "devSellPercent", 1 } } << "开发者已清仓";
        QTest::newRow("sold share") << json { { "devSellPercent", 0.35 } } << "开发者卖出 35%";
        QTest::newRow("sold share 0") << json { { "devSellPercent", 0 } } << "";
        QTest::newRow("sold share nan") << json { { "devSellPercent", "nan" } } << "";
        QTest::newRow("sold share inf") << json { { "devSellPercent", "inf" } } << "";
        QTest::newRow("sold share as text")
            << json { { "devSellPercent", "0.125" } } << "开发者卖出 12.5%";
        QTest::newRow("dev share") << json { { "holdersDevPercent", 0.05 } } << "开发者持仓 5%";
        // Out of range: shown as received, never clamped.
        QTest::newRow("dev share above 1")
            << json { { "holdersDevPercent", 1.5 } } << "开发者持仓 150%";
        QTest::newRow("dev share below 0")
            << json { { "holdersDevPercent", -0.2 } } << "开发者持仓 -20%";
        QTest::newRow("dev share tiny rounds to 0")
            << json { { "holdersDevPercent", 0.0001 } } << "开发者持仓 0%";
        QTest::newRow("fills") << json { { "devMigrateCount", 3 } } << "开发者曾打满 3";
        QTest::newRow("fills 0") << json { { "devMigrateCount", 0 } } << "";
        QTest::newRow("fills text") << json { { "devMigrateCount", "2" } } << "开发者曾打满 2";
        QTest::newRow("fills word") << json { { "devMigrateCount", "many" } } << "";
        QTest::newRow("bundler") << json { { "bundlerHoldingPercent", 0.2 } } << "捆绑 20%";
        QTest::newRow("new wallets")
            << json { { "newWalletHoldingPercent", 0.333 } } << "新钱包 33.3%";
        QTest::newRow("kol") << json { { "kolHoldingPercent", 0.01 } } << "KOL 1%";
        QTest::newRow("dev wash") << json { { "tagDevWashTrading", true } } << "刷量";
        QTest::newRow("insider wash 1") << json { { "tagInsiderWashTrading", 1 } } << "刷量";
        QTest::newRow("both wash once")
            << json { { "tagDevWashTrading", true }, { "tagInsiderWashTrading", true } } << "刷量";
        QTest::newRow("wash false") << json { { "tagDevWashTrading", false } } << "";
        // A text is no tag: "false" would be true by the value rules.
        QTest::newRow("wash text") << json { { "tagDevWashTrading", "false" } } << "";
        QTest::newRow("burned") << json { { "tagDevBurnedToken", 1 } } << "开发者已销毁";
        QTest::newRow("cmc boost") << json { { "tagCmcBoost", true } } << "付费推广";
        QTest::newRow("dex paid") << json { { "paidOnDexScreener", true } } << "付费推广";
        QTest::newRow("tax") << json { { "launchTaxEnable", true }, { "taxRate", 0.05 } }
                             << "税 5%";
        QTest::newRow("tax rate alone") << json { { "taxRate", 0.03 } } << "税 3%";
        QTest::newRow("tax off") << json { { "launchTaxEnable", false }, { "taxRate", 0.05 } }
                                 << "";
        QTest::newRow("tax enable unreadable")
            << json { { "launchTaxEnable", "yes" }, { "taxRate", 0.05 } } << "";
        QTest::newRow("tax rate null")
            << json { { "launchTaxEnable", true }, { "taxRate", nullptr } } << "";
        QTest::newRow("platform") << json { { "protocol", 1001 } } << "平台 1001";
        QTest::newRow("platform text") << json { { "protocol", "fourmeme" } } << "平台 fourmeme";
        QTest::newRow("platform empty") << json { { "protocol", "" } } << "";
        QTest::newRow("platform object") << json { { "protocol", json::object() } } << "";
        QTest::newRow("riskiest first") << json { { "protocol", 1 }, { "kolHoldingPercent", 0.1 },
            { "bundlerHoldingPercent", 0.3 }, { "tagDevWashTrading", true }, { "devPosition", 2 } }
                                        << "开发者已清仓|刷量|捆绑 30%|KOL 10%|平台 1";
    }

    void mark()
    {
        QFETCH(json, record);
        QFETCH(QString, marks);
        QCOMPARE(joined(token_marks(record, {})), marks);
    }

    void pool_count_marks_data()
    {
        QTest::addColumn<PoolCounts>("counts");
        QTest::addColumn<QString>("marks");
        QTest::newRow("unknown") << PoolCounts {} << "";
        QTest::newRow("originals") << PoolCounts { 1, 1 } << "";
        QTest::newRow("second of name") << PoolCounts { 2, 1 } << "同名第 2 个";
        QTest::newRow("third of creator") << PoolCounts { 1, 3 } << "同一开发者第 3 个";
        QTest::newRow("both") << PoolCounts { 4, 2 } << "同名第 4 个|同一开发者第 2 个";
    }

    void pool_count_marks()
    {
        QFETCH(PoolCounts, counts);
        QFETCH(QString, marks);
        QCOMPARE(joined(token_marks(json::object(), counts)), marks);
    }

    void short_text_takes_the_first()
    {
        const auto marks = token_marks(
            json { { "devPosition", 2 }, { "tagDevWashTrading", true }, { "protocol", 7 } }, {});
        QCOMPARE(marks_short_text(marks, 2), std::string("开发者已清仓 刷量"));
        QCOMPARE(marks_short_text(marks, 9), std::string("开发者已清仓 刷量 平台 7"));
        QCOMPARE(marks_short_text({}, 2), std::string());
    }

    void normalised_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");

        QTest::newRow("letter case") << "PEPE"
                                     << "pepe" << true;
        QTest::newRow("full-width letters") << "ＰＥＰＥ"
                                            << "pepe" << true;
        QTest::newRow("full-width lower and digits") << "ｐｅｐｅ２"
                                                     << "PEPE2" << true;
        QTest::newRow("spaces") << " Pe pe\t"
                                << "pepe" << true;
        QTest::newRow("ideographic space") << "狗狗　币"
                                           << "狗狗币" << true;
        QTest::newRow("punctuation") << "Pepe-Coin!"
                                     << "pepe.coin" << true;
        QTest::newRow("cjk punctuation") << "「币安」"
                                         << "币安" << true;
        QTest::newRow("accented case") << "ÉLAN"
                                       << "élan" << true;
        QTest::newRow("accent kept") << "élan"
                                     << "elan" << false;
        QTest::newRow("greek") << "ΔΕΛΤΑ"
                               << "δελτα" << true;
        QTest::newRow("cyrillic") << "ПЕПЕ"
                                  << "пепе" << true;
        QTest::newRow("emoji kept") << "🐸PEPE"
                                    << "pepe🐸" << false;
        QTest::newRow("emoji same") << "🐸 Pepe"
                                    << "🐸pepe" << true;
        QTest::newRow("digits differ") << "PEPE2"
                                       << "PEPE3" << false;
        QTest::newRow("chinese") << "币安狗"
                                 << "币安猫" << false;
    }

    void normalised()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        const auto key_a = name_key(a.toStdString());
        const auto key_b = name_key(b.toStdString());
        QVERIFY(key_a && key_b);
        QCOMPARE(*key_a == *key_b, same);
        QCOMPARE(normalised_name(a.toStdString()) == normalised_name(b.toStdString()), same);
    }

    void empty_names_have_no_key_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow("spaces") << "   ";
        QTest::newRow("punctuation") << "-- ! --";
    }

    void empty_names_have_no_key()
    {
        QFETCH(QString, name);
        QVERIFY(!name_key(name.toStdString()));
    }

    void malformed_bytes_stay_apart()
    {
        QVERIFY(name_key("\xff"
                         "a")
            != name_key("\xfe"
                        "a"));
        QCOMPARE(normalised_name("A\xc3"), std::string("a\xc3"));
    }
};

QTEST_APPLESS_MAIN(TokenMarksTest)
#include "tst_token_marks.moc"
