// The door for outside text: what an ordinary name keeps, what a hostile one
// loses, and where a long one is cut.

#include "tokens/shown_text.h"

#include <QtTest>

using monitor::shown_text;

namespace {

const QString ELLIPSIS = QStringLiteral("…");
const QString FAMILY = QStringLiteral("👨\u200D👩\u200D👧\u200D👦");  // one cluster of 7
const QString KISS = QStringLiteral(
    "\U0001F9D1\U0001F3FB\u200D\u2764\uFE0F\u200D\U0001F48B\u200D\U0001F9D1\U0001F3FC");

QString shown(const QString& text, std::size_t max_clusters = monitor::SHOWN_TEXT_MAX_CLUSTERS)
{
    return QString::fromStdString(shown_text(text.toStdString(), max_clusters));
}

QString repeated(const QString& piece, int times)
{
    return piece.repeated(times);
}

}  // namespace

class TestShownText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ordinary_texts_are_unchanged_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("latin") << QStringLiteral("Doge Moon");
        QTest::newRow("chinese") << QStringLiteral("狗狗币 月球");
        QTest::newRow("accents, precomposed and combined")
            << QStringLiteral("Café cafe\u0301 n\u0303o\u0308");
        QTest::newRow("devanagari") << QStringLiteral("हिन्दी");
        QTest::newRow("hangul") << QStringLiteral("도지코인");
        QTest::newRow("skin tone, flag, keycap") << QStringLiteral("👍🏽🇨🇳1\uFE0F\u20E3");
        QTest::newRow("zwj family and the longest kiss") << FAMILY + KISS;
        QTest::newRow("64 letters") << QString(64, QLatin1Char('W'));
        QTest::newRow("64 wide letters") << QString(64, QChar(0xFF37));
        QTest::newRow("64 families") << repeated(FAMILY, 64);
        QTest::newRow("64 flags") << repeated(QStringLiteral("🇯🇵"), 64);
        QTest::newRow("64 letters with two marks each")
            << repeated(QStringLiteral("a\u0301\u0323"), 64);
        QTest::newRow("markup is text") << QStringLiteral("<b>Dog</b> &amp;");
    }

    void ordinary_texts_are_unchanged()
    {
        QFETCH(QString, text);
        QCOMPARE(shown(text), text);
    }

    void hostile_texts_are_bounded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("line breaks and tab")
            << QStringLiteral("Do\ng\r\n\tX") << QStringLiteral("DogX");
        QTest::newRow("bidirectional overrides and isolates")
            << QStringLiteral("\u202Egod\u202C\u2066x\u2069\u200F\u061C") << QStringLiteral("godx");
        QTest::newRow("C1 control, DEL and separators")
            << QStringLiteral("a\u0085b\u007Fc\u2028d\u2029") << QStringLiteral("abcd");
        QTest::newRow("three marks keep two")
            << QStringLiteral("e\u0301\u0302\u0303x") << QStringLiteral("e\u0301\u0302x");
        QTest::newRow("a mark flood keeps two and is cut")
            << QStringLiteral("Z") + QString(60000, QChar(0x0308)) + QStringLiteral("end")
            << QStringLiteral("Z\u0308\u0308") + ELLIPSIS;
        QTest::newRow("a short mark flood keeps two, the rest shows")
            << QStringLiteral("Z") + QString(300, QChar(0x0308)) + QStringLiteral("end")
            << QStringLiteral("Z\u0308\u0308end");
        QTest::newRow("a mark flood on every letter")
            << repeated(QStringLiteral("a") + QString(5, QChar(0x0489)), 10)
            << repeated(QStringLiteral("a\u0489\u0489"), 10);
        QTest::newRow("a control between a letter and a mark")
            << QStringLiteral("a\u0001\u0301") << QStringLiteral("a\u0301");
        QTest::newRow("65 letters")
            << QString(65, QLatin1Char('W')) << QString(63, QLatin1Char('W')) + ELLIPSIS;
        QTest::newRow("60,000 wide letters")
            << QString(60000, QChar(0xFF37)) << QString(63, QChar(0xFF37)) + ELLIPSIS;
        QTest::newRow("65 families") << repeated(FAMILY, 65) << repeated(FAMILY, 63) + ELLIPSIS;
        QTest::newRow("65 flags") << repeated(QStringLiteral("🇯🇵"), 65)
                                  << repeated(QStringLiteral("🇯🇵"), 63) + ELLIPSIS;
        // Joined by zero-width joiners, a thousand emoji make one cluster.
        QTest::newRow("a joined emoji chain") << repeated(QStringLiteral("🐶\u200D"), 1000)
                + QStringLiteral("🐶") << repeated(QStringLiteral("🐶\u200D"), 5) + ELLIPSIS;
        QTest::newRow("60,000 removed characters hide what follows")
            << QString(60000, QChar(0x200E)) + QStringLiteral("Dog") << ELLIPSIS;
        QTest::newRow("removed characters do not count") << QString(64, QLatin1Char('W'))
                + QString(100, QLatin1Char('\n')) << QString(64, QLatin1Char('W'));
    }

    void hostile_texts_are_bounded()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(shown(text), expected);
    }

    void ill_formed_bytes_become_replacement_characters()
    {
        QCOMPARE(
            QString::fromStdString(shown_text("D\xFFg\xC3")), QStringLiteral("D\uFFFDg\uFFFD"));
    }

    void a_smaller_bound_cuts_sooner_data()
    {
        QTest::addColumn<int>("max_clusters");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("one") << 1 << ELLIPSIS;
        QTest::newRow("five") << 5 << QStringLiteral("🇯🇵e\u0301狗W") + ELLIPSIS;
        QTest::newRow("exactly the text") << 6 << QStringLiteral("🇯🇵e\u0301狗WWW");
    }

    void a_smaller_bound_cuts_sooner()
    {
        QFETCH(int, max_clusters);
        QFETCH(QString, expected);
        const QString text = QStringLiteral("🇯🇵e\u0301狗WWW");
        QCOMPARE(shown(text, std::size_t(max_clusters)), expected);
    }
};

QTEST_GUILESS_MAIN(TestShownText)
#include "tst_shown_text.moc"
