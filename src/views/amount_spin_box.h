#pragma once

#include <QDoubleSpinBox>

namespace monitor {

// An amount in the units the ranking shows market cap and liquidity in:
// "10K", "2.5M", "1B", or plain below a thousand. Typing accepts the same,
// with the unit in either case.
class AmountSpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit AmountSpinBox(QWidget* parent = nullptr);

    QString textFromValue(double value) const override;
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& text, int& pos) const override;
    void fixup(QString& text) const override;
    // A step moves the shown figure by 0.1 of its unit, by 1 below 1K.
    void stepBy(int steps) override;
};

}  // namespace monitor
