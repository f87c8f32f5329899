/*
 * Lets a spin box show and accept amounts with a K, M or B suffix. Typed text is judged by
 * validate and converted by valueFromText, both through parse_amount, and textFromValue turns the
 * number back into text. Text that gives no amount falls back to the value the box already holds.
 */
#include "views/amount_spin_box.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QRegularExpression>

namespace monitor {

namespace {

constexpr double MAX_AMOUNT = 1e12;

struct Unit {
    double scale;
    QChar letter;
};

// Largest first: textFromValue and unit_scale stop at the first scale the value reaches, so the
// reverse order would show 2000000 as "2000K".
constexpr Unit UNITS[]
    = { { 1e9, QLatin1Char('B') }, { 1e6, QLatin1Char('M') }, { 1e3, QLatin1Char('K') } };

// Gives nothing unless the text is a complete amount. ".5k" becomes 0.5 * 1000 = 500, and "1.6" is
// rounded to 2.
std::optional<double> parse_amount(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(\\d+(?:\\.\\d*)?|\\.\\d+)\\s*([kKmMbB]?)\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    double value = match.captured(1).toDouble();
    const QString letter = match.captured(2).toUpper();
    for (const Unit& unit : UNITS) {
        if (letter == unit.letter)
            value *= unit.scale;
    }
    return std::round(value);
}

// The unit a value is shown in: the largest it reaches, or none.
double unit_scale(double value)
{
    for (const Unit& unit : UNITS) {
        if (value >= unit.scale)
            return unit.scale;
    }
    return 1.0;
}

}  // namespace

AmountSpinBox::AmountSpinBox(QWidget* parent)
    : QDoubleSpinBox(parent)
{
    setDecimals(0);
    setRange(0.0, MAX_AMOUNT);
    setAccelerated(true);
}

QString AmountSpinBox::textFromValue(double value) const
{
    for (const Unit& unit : UNITS) {
        // Three decimals guarantee a point, so the pattern strips zeros only after it: 1500 goes
        // from "1.500" to "1.5K", and 100000 from "100.000" to "100K".
        if (value >= unit.scale)
            return QString::number(value / unit.scale, 'f', 3)
                       .remove(QRegularExpression(QStringLiteral("\\.?0+$")))
                + unit.letter;
    }
    return QString::number(value, 'f', 0);
}

double AmountSpinBox::valueFromText(const QString& text) const
{
    return parse_amount(text).value_or(value());
}

QValidator::State AmountSpinBox::validate(QString& text, int& pos) const
{
    Q_UNUSED(pos);
    if (text.trimmed().isEmpty())
        return QValidator::Intermediate;
    // Looser than the pattern in parse_amount: the digits may be missing, so "." on the way to
    // ".5K" is Intermediate and can still be typed.
    static const QRegularExpression partial(
        QStringLiteral("^\\s*(\\d*(?:\\.\\d*)?)\\s*([kKmMbB]?)\\s*$"));
    if (!partial.match(text).hasMatch())
        return QValidator::Invalid;
    const std::optional<double> amount = parse_amount(text);
    if (!amount)
        return QValidator::Intermediate;
    return *amount <= maximum() ? QValidator::Acceptable : QValidator::Invalid;
}

void AmountSpinBox::fixup(QString& text) const
{
    text = textFromValue(value());
}

// 1 below 1K, 100 from 1K, 100K from 1M, 100M from 1B.
void AmountSpinBox::stepBy(int steps)
{
    // The unit is read once, before the move: from 1000 one step leads to 1100 or 900. Below 1K a
    // tenth of the unit would be 0.1, hence the floor of 1.
    const double step = std::max(1.0, unit_scale(value()) / 10.0);
    setValue(value() + steps * step);
}

}  // namespace monitor
