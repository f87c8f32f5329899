#pragma once

#include <functional>

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace monitor {

// Column 2 of both tables: the contract address, shortened when it has the
// usual 42 characters, and a "复制" button that copies the full address
// (copy_to_clipboard refuses a text that is not a contract address).
// A row keeps its cell across refreshes; set_address retargets it.
class AddressCell : public QWidget {
    Q_OBJECT

public:
    using CopyHandler = std::function<void(const QString& full_address)>;

    AddressCell(const QString& full_address, int prefix_len, CopyHandler on_copy,
        QWidget* parent = nullptr);

    // `full` through the door of shown_text, then its first `prefix_len`
    // characters, "...", its last `prefix_len` characters when it is exactly
    // 42 characters (code points) long.
    static QString shown_address(const QString& full, int prefix_len);

    void set_address(const QString& full_address);
    QString address() const { return full_address_; }
    int prefix_len() const { return prefix_len_; }

    QLabel* address_label() const { return label_; }
    QPushButton* copy_button() const { return copy_button_; }

private:
    QString full_address_;
    int prefix_len_;
    CopyHandler on_copy_;
    QLabel* label_;
    QPushButton* copy_button_;
};

}  // namespace monitor
