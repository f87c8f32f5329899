#include "views/readable_text.h"

#include <algorithm>
#include <cmath>

namespace monitor {

namespace {

constexpr double LEAST_CONTRAST = 3.0;
constexpr double LEAST_SMALL_TEXT_CONTRAST = 4.5;

double channel_light(double value)
{
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

// Relative luminance, as for the contrast of web text.
double luminance(const QColor& color)
{
    return 0.2126 * channel_light(color.redF()) + 0.7152 * channel_light(color.greenF())
        + 0.0722 * channel_light(color.blueF());
}

double contrast(const QColor& one, const QColor& other)
{
    const double first = luminance(one);
    const double second = luminance(other);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor over(const QColor& top, const QColor& under)
{
    const double alpha = top.alphaF();
    const auto mix = [alpha](double a, double b) { return a * alpha + b * (1.0 - alpha); };
    return QColor::fromRgbF(static_cast<float>(mix(top.redF(), under.redF())),
        static_cast<float>(mix(top.greenF(), under.greenF())),
        static_cast<float>(mix(top.blueF(), under.blueF())));
}

}  // namespace

double contrast_ratio(const QColor& one, const QColor& other)
{
    return contrast(one, other);
}

QColor legible_text_on(const QColor& background, const QColor& text)
{
    if (contrast(background, text) >= LEAST_SMALL_TEXT_CONTRAST)
        return text;
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return contrast(background, black) >= contrast(background, white) ? black : white;
}

std::optional<QColor> readable_text_on(
    const QColor& background, const QColor& text, const QColor& under)
{
    const QColor shown = background.alpha() < 255 ? over(background, under) : background;
    if (contrast(shown, text) >= LEAST_CONTRAST)
        return std::nullopt;
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return contrast(shown, black) >= contrast(shown, white) ? black : white;
}

void ReadableTextDelegate::initStyleOption(
    QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (option->backgroundBrush.style() == Qt::NoBrush || index.data(Qt::ForegroundRole).isValid())
        return;
    const std::optional<QColor> text = readable_text_on(option->backgroundBrush.color(),
        option->palette.color(QPalette::Text), option->palette.color(QPalette::Base));
    if (text)
        option->palette.setColor(QPalette::Text, *text);
}

}  // namespace monitor
