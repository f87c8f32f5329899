#pragma once

#include <cstdint>

#include <QAbstractTableModel>

namespace monitor {

class AlertRecord;
class TokenStore;

// The store's alert record as a table, newest first. Qt::UserRole gives
// each cell's value to sort by (a number, or the text). A refresh redraws
// only when the record moved. The marks are those at the alert; their
// cells' tool tip lists them all.
class AlertRecordModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        alerted_at,
        kind,
        name,
        symbol,
        address,
        score,
        market_cap,
        liquidity,
        holders,
        progress,
        stage,
        peak_market_cap,
        peak_multiple,
        filled,
        time_to_fill,
        marks,
        count
    };

    explicit AlertRecordModel(const TokenStore& store, QObject* parent = nullptr);

    void refresh();
    // The full address of the row's token.
    QString address_at(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const AlertRecord& record() const;

    const TokenStore& store_;
    std::uint64_t shown_added_ = 0;
    std::uint64_t shown_version_ = 0;
};

}  // namespace monitor
