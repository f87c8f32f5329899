#pragma once

#include <QAbstractTableModel>

#include <vector>

#include "backtest/backtest_result.h"

namespace monitor {

// The announced tokens of a backtest, one row each with its rule first: what
// the window's results table shows. Plain texts only.
class BacktestRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void set_result(const BacktestResult& result);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList headers_;
    std::vector<QStringList> rows_;
};

}  // namespace monitor
