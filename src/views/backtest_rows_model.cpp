#include "views/backtest_rows_model.h"

#include "backtest/backtest_report.h"
#include "tokens/shown_text.h"

namespace monitor {

namespace {

// The recording's names, symbols and addresses are outside text: each
// field passes the door of shown_text.
QStringList texts(const std::vector<std::string>& fields)
{
    QStringList out;
    for (const std::string& field : fields)
        out << QString::fromStdString(shown_text(field));
    return out;
}

}  // namespace

void BacktestRowsModel::set_result(const BacktestResult& result)
{
    beginResetModel();
    headers_ = QStringList { QStringLiteral("规则") } + texts(row_headers());
    rows_.clear();
    for (const RuleOutcome& rule : result.rules) {
        for (const AnnouncedToken& token : rule.announced)
            rows_.push_back(
                QStringList { QString::fromStdString(rule.rule.name) } + texts(row_fields(token)));
    }
    endResetModel();
}

int BacktestRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int BacktestRowsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(headers_.size());
}

QVariant BacktestRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= int(rows_.size()))
        return {};
    const QStringList& row = rows_[std::size_t(index.row())];
    return index.column() < row.size() ? row[index.column()] : QVariant();
}

QVariant BacktestRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= headers_.size())
        return {};
    return headers_[section];
}

}  // namespace monitor
