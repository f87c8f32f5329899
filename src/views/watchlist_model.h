#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <QAbstractTableModel>

namespace monitor {

class Clock;
class TokenStore;

// The watched tokens as a table, in the order added, from the pool's
// records; a token no longer in the pool keeps its row with its address.
// Qt::UserRole gives each cell's value to sort by; the marks' cells have a
// tool tip listing every mark.
class WatchlistModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        name,
        symbol,
        age,
        market_cap,
        liquidity,
        holders,
        progress,
        stage,
        score,
        change,
        marks,
        count
    };

    WatchlistModel(const TokenStore& store, const Clock& clock, QObject* parent = nullptr);

    void refresh();
    QString address_at(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const TokenStore& store_;
    const Clock& clock_;
    // The addresses shown: a refresh with another list resets the rows.
    std::vector<std::string> shown_;
};

}  // namespace monitor
