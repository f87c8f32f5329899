#include "views/token_detail_charts.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QEvent>
#include <QGridLayout>
#include <QLineSeries>
#include <QPen>

namespace monitor {

namespace {

constexpr qint64 UTC8_OFFSET_MS = 8 * 3600 * 1000;
constexpr int CHART_COLUMNS = 2;
constexpr double EMPTY_TIME_SPAN_MS = 60'000.0;

qint64 utc_ms(double seconds)
{
    return static_cast<qint64>(std::floor(seconds * 1000.0));
}

// The zone's offset is looked up once per drawing (each lookup reads the zone
// files): a series spans hours, not a change of daylight saving.
QList<QPointF> points_of(const std::vector<TokenSample>& samples, SampleField field, double scale)
{
    QList<QPointF> points;
    if (samples.empty())
        return points;
    const qint64 shift = chart_time_ms(samples.back().time) - utc_ms(samples.back().time);
    points.reserve(static_cast<qsizetype>(samples.size()));
    for (const TokenSample& sample : samples) {
        const double value = sample.value(field);
        if (std::isfinite(value))
            points.append(QPointF(static_cast<double>(utc_ms(sample.time) + shift), value * scale));
    }
    return points;
}

// A range that shows a flat or single point in the middle instead of on an edge.
std::pair<double, double> padded(double low, double high, double least_span)
{
    if (high - low < least_span) {
        const double middle = (low + high) / 2;
        return { middle - least_span / 2, middle + least_span / 2 };
    }
    const double margin = (high - low) * 0.05;
    return { low - margin, high + margin };
}

}  // namespace

qint64 chart_time_ms(double seconds)
{
    const qint64 instant = utc_ms(seconds);
    const int local_offset_s = QDateTime::fromMSecsSinceEpoch(instant).offsetFromUtc();
    return instant + UTC8_OFFSET_MS - qint64(local_offset_s) * 1000;
}

TokenDetailCharts::TokenDetailCharts(QWidget* parent)
    : QWidget(parent)
{
    new QGridLayout(this);
    add_panel(QStringLiteral("价格"), AxisForm::plain,
        { { SampleField::price, QStringLiteral("价格") } });
    add_panel(QStringLiteral("市值与流动性"), AxisForm::compact,
        { { SampleField::market_cap, QStringLiteral("市值") },
            { SampleField::liquidity, QStringLiteral("流动性") } });
    add_panel(QStringLiteral("持有人"), AxisForm::compact,
        { { SampleField::holders, QStringLiteral("持有人") } });
    add_panel(QStringLiteral("买入与卖出"), AxisForm::plain,
        { { SampleField::buys, QStringLiteral("买入") },
            { SampleField::sells, QStringLiteral("卖出") } });
    add_panel(QStringLiteral("持仓占比 (%)"), AxisForm::plain,
        { { SampleField::top10_share, QStringLiteral("前十") },
            { SampleField::insider_share, QStringLiteral("内部") },
            { SampleField::sniper_share, QStringLiteral("狙击") } },
        100.0);
    add_panel(QStringLiteral("潜力分"), AxisForm::plain,
        { { SampleField::score, QStringLiteral("潜力分") } });
    for (Panel& panel : panels_)
        label_value_axis(panel, value_axis_ticks(0.0, 0.0));
    follow_theme();
}

void TokenDetailCharts::add_panel(const QString& title, AxisForm form,
    std::initializer_list<std::pair<SampleField, QString>> lines, double scale)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->legend()->setVisible(lines.size() > 1);
    auto* time_axis = new QDateTimeAxis;
    time_axis->setFormat(QStringLiteral("HH:mm:ss"));
    time_axis->setTickCount(4);
    // Labels of our own at round values: Qt's value axis writes only printf forms.
    auto* value_axis = new QCategoryAxis;
    value_axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    chart->addAxis(time_axis, Qt::AlignBottom);
    chart->addAxis(value_axis, Qt::AlignLeft);

    Panel panel { chart, time_axis, value_axis, form, {}, {} };
    for (const auto& [field, name] : lines) {
        auto* series = new QLineSeries;
        series->setName(name);
        chart->addSeries(series);
        // A one-pixel pen is drawn directly; a wider one is stroked as a
        // path with joins, several times the cost for hundreds of points.
        QPen pen = series->pen();
        pen.setWidth(1);
        series->setPen(pen);
        series->attachAxis(time_axis);
        series->attachAxis(value_axis);
        panel.lines.push_back({ field, scale, series });
    }
    panels_.push_back(panel);

    auto* view = new QChartView(chart, this);
    view->setMinimumSize(360, 200);
    const int index = static_cast<int>(views_.size());
    static_cast<QGridLayout*>(layout())->addWidget(
        view, index / CHART_COLUMNS, index % CHART_COLUMNS);
    views_.push_back(view);
}

void TokenDetailCharts::show_samples(const std::vector<TokenSample>& samples)
{
    for (Panel& panel : panels_) {
        for (const Line& line : panel.lines) {
            QList<QPointF> points = points_of(samples, line.field, line.scale);
            // A single sample is a point, not an invisible line; markers on
            // hundreds of points would cost more than the lines.
            const bool lone = points.size() == 1;
            if (line.series->pointsVisible() != lone)
                line.series->setPointsVisible(lone);
            line.series->replace(std::move(points));
        }
        fit_axes(panel);
    }
}

void TokenDetailCharts::fit_axes(Panel& panel)
{
    double first = std::numeric_limits<double>::infinity();
    double last = -first;
    double low = first;
    double high = -first;
    for (const Line& line : panel.lines) {
        for (const QPointF& point : line.series->points()) {
            first = std::min(first, point.x());
            last = std::max(last, point.x());
            low = std::min(low, point.y());
            high = std::max(high, point.y());
        }
    }
    if (first > last)
        return;
    const auto [from, to] = padded(first, last, EMPTY_TIME_SPAN_MS);
    panel.time_axis->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(from)),
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(to)));
    label_value_axis(panel, value_axis_ticks(low, high));
}

// Only new ticks relabel the axis: most refreshes move no tick.
void TokenDetailCharts::label_value_axis(Panel& panel, const AxisTicks& ticks)
{
    if (ticks == panel.ticks && !panel.value_axis->categoriesLabels().isEmpty())
        return;
    panel.ticks = ticks;
    QCategoryAxis& axis = *panel.value_axis;
    for (const QString& label : axis.categoriesLabels())
        axis.remove(label);
    axis.setStartValue(ticks.bottom);
    for (const double value : ticks.values)
        axis.append(axis_label(value, ticks.step, panel.form), value);
    axis.setRange(ticks.bottom, ticks.top);
}

QStringList TokenDetailCharts::value_labels(int index) const
{
    return panels_.at(static_cast<std::size_t>(index)).value_axis->categoriesLabels();
}

void TokenDetailCharts::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        follow_theme();
}

// Qt Charts' dark theme under a dark palette. A theme paints its own
// colours on the lines: each keeps the one it had under the light theme,
// with its one-pixel pen.
void TokenDetailCharts::follow_theme()
{
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    if (dark == dark_)
        return;
    dark_ = dark;
    for (Panel& panel : panels_) {
        std::vector<QPen> pens;
        for (const Line& line : panel.lines)
            pens.push_back(line.series->pen());
        panel.chart->setTheme(dark ? QChart::ChartThemeDark : QChart::ChartThemeLight);
        for (std::size_t index = 0; index < pens.size(); ++index)
            panel.lines[index].series->setPen(pens[index]);
    }
}

QList<QPointF> TokenDetailCharts::points(SampleField field) const
{
    for (const Panel& panel : panels_) {
        for (const Line& line : panel.lines) {
            if (line.field == field)
                return line.series->points();
        }
    }
    return {};
}

}  // namespace monitor
