#pragma once

#include <string>

#include <QWidget>

#include "record/field_value.h"

class QLabel;
class QTableWidget;

namespace monitor {

class TokenStore;

// The detail window's 风险标记 section: the token's marks on one line, then
// each field they read as the stream sent it (shares also in percent), its
// tool tip the key and the raw value. Fields the record lacks are left out.
class TokenDetailMarks : public QWidget {
    Q_OBJECT
public:
    explicit TokenDetailMarks(QWidget* parent = nullptr);

    // Reads the record, and the pool's counts while the token is pooled.
    void show_marks(const TokenStore& store, const std::string& address, const FieldValue& record);

    QLabel* marks_label() const { return marks_label_; }
    QTableWidget* fields_table() const { return fields_table_; }

private:
    QLabel* marks_label_ = nullptr;
    QTableWidget* fields_table_ = nullptr;
};

// A mark field's value for the section: a share (or tax rate) read as a
// number also in percent ("0.25 (25%)"), anything else in its text form.
QString mark_field_text(std::string_view key, const FieldValue& value);

}  // namespace monitor
