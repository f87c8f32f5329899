#pragma once

// Names a hostile token creator would choose, as a Qt Test data table, and
// a check of what a view shows of them that does not use the door itself:
// Qt counts the grapheme clusters.

#include <QChar>
#include <QString>
#include <QTest>
#include <QTextBoundaryFinder>

namespace monitor::test {

// Why `text` could not be drawn at the cost of an ordinary name, or empty:
// more than `max_clusters` grapheme clusters (as Qt counts them), more than 2 combining
// marks or 10 code points in one (emoji joined by zero-width joiners make one
// cluster of any length), or a control or bidirectional character.
inline QString unbounded(const QString& text, int max_clusters = 64)
{
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    for (qsizetype start = 0, end = clusters.toNextBoundary(); end != -1;
         start = end, end = clusters.toNextBoundary()) {
        ++count;
        int marks = 0;
        const QList<uint> code_points = text.sliced(start, end - start).toUcs4();
        if (code_points.size() > 10)
            return QStringLiteral("%1 code points in cluster %2")
                .arg(code_points.size())
                .arg(count);
        for (const char32_t c : code_points) {
            const QChar::Category category = QChar::category(c);
            marks += category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
                || category == QChar::Mark_Enclosing;
            const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
            const bool bidi = (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)
                || c == 0x200E || c == 0x200F || c == 0x061C;
            if (control || bidi)
                return QStringLiteral("U+%1 kept").arg(uint(c), 4, 16, QLatin1Char('0'));
        }
        if (marks > 2)
            return QStringLiteral("%1 marks on cluster %2").arg(marks).arg(count);
    }
    if (count > max_clusters)
        return QStringLiteral("%1 clusters").arg(count);
    return QString();
}

inline const QString FAMILY = QStringLiteral("👨\u200D👩\u200D👧\u200D👦");

inline void add_hostile_names()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ordinary");  // shown exactly as it came
    QTest::newRow("ordinary") << QStringLiteral("Moon 狗狗 🚀 café") << true;
    QTest::newRow("64 families, ordinary") << FAMILY.repeated(64) << true;
    QString flood = QStringLiteral("Z");
    for (int mark = 0; mark < 60000; ++mark)
        flood.append(QChar(0x0300 + mark % 0x70));
    QTest::newRow("combining flood") << flood << false;
    QTest::newRow("marks on every letter")
        << (QStringLiteral("a") + QString(20, QChar(0x0489))).repeated(100) << false;
    QTest::newRow("zwj emoji chain") << QStringLiteral("🐶\u200D").repeated(5000) << false;
    QTest::newRow("1,000 families") << FAMILY.repeated(1000) << false;
    QTest::newRow("60,000 wide letters") << QString(60000, QChar(0xFF37)) << false;
    QTest::newRow("controls and overrides")
        << QStringLiteral("\u202EDog\n\r\t\u2066Cat\u2069\u200F\u0085") << false;
}

}  // namespace monitor::test
