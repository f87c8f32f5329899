#pragma once

#include <vector>

#include <QList>
#include <QPointF>
#include <QWidget>

#include "tokens/token_history.h"
#include "views/chart_axis.h"

class QCategoryAxis;
class QChart;
class QChartView;
class QDateTimeAxis;
class QLineSeries;

namespace monitor {

// Where a sample of `seconds` since the epoch lies on a chart's time axis.
// The axis writes local clock times; the shift makes it write UTC+8 as the
// tables do, whatever the machine's zone.
qint64 chart_time_ms(double seconds);

// The detail window's charts of a token's history against clock time: price;
// market cap and liquidity; holders; buys and sells; the top-10, insider and
// sniper shares in percent; the score. A figure that could not be read
// leaves no point. The value axes read like the tables; under the dark
// palette the charts take Qt Charts' dark theme, each line keeping its colour.
class TokenDetailCharts : public QWidget {
    Q_OBJECT

public:
    explicit TokenDetailCharts(QWidget* parent = nullptr);

    void show_samples(const std::vector<TokenSample>& samples);

    // The points drawn for `field` (shares in percent), oldest first.
    QList<QPointF> points(SampleField field) const;
    const std::vector<QChartView*>& views() const { return views_; }
    // The labels of the value axis of the chart at `index`, bottom first.
    QStringList value_labels(int index) const;

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Line {
        SampleField field;
        double scale;
        QLineSeries* series;
    };
    struct Panel {
        QChart* chart;
        QDateTimeAxis* time_axis;
        QCategoryAxis* value_axis;
        AxisForm form;
        std::vector<Line> lines;
        AxisTicks ticks;
    };

    void add_panel(const QString& title, AxisForm form,
        std::initializer_list<std::pair<SampleField, QString>> lines, double scale = 1.0);
    static void fit_axes(Panel& panel);
    static void label_value_axis(Panel& panel, const AxisTicks& ticks);
    void follow_theme();

    bool dark_ = false;

    std::vector<Panel> panels_;
    std::vector<QChartView*> views_;
};

}  // namespace monitor
