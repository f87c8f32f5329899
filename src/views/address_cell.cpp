#include "views/address_cell.h"

#include "tokens/shown_text.h"
#include "views/code_points.h"
#include "views/single_line_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <utility>

namespace monitor {

namespace {

constexpr int FULL_ADDRESS_LENGTH = 42;  // "0x" and 40 hexadecimal digits

}  // namespace

AddressCell::AddressCell(
    const QString& full_address, int prefix_len, CopyHandler on_copy, QWidget* parent)
    : QWidget(parent)
    , full_address_(full_address)
    , prefix_len_(prefix_len)
    , on_copy_(std::move(on_copy))
    , label_(new QLabel(shown_address(full_address, prefix_len)))
    , copy_button_(new QPushButton(QStringLiteral("复制")))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(5, 0, 5, 0);
    layout->setSpacing(5);
    // The address is whatever the stream sent: text, never markup.
    label_->setTextFormat(Qt::PlainText);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    copy_button_->setFixedSize(45, 22);
    // The handler reads the member, so a retargeted cell copies its new address.
    connect(copy_button_, &QPushButton::clicked, this, [this] {
        if (on_copy_)
            on_copy_(full_address_);
    });
    layout->addWidget(label_);
    layout->addStretch(0);
    layout->addWidget(copy_button_);
}

QString AddressCell::shown_address(const QString& full, int prefix_len)
{
    const QString shown = single_line_text(full, SHOWN_TEXT_MAX_CLUSTERS);
    if (code_point_count(shown) != FULL_ADDRESS_LENGTH)
        return shown;
    const qsizetype n = std::max(prefix_len, 0);
    return first_code_points(shown, n) + QStringLiteral("...") + last_code_points(shown, n);
}

void AddressCell::set_address(const QString& full_address)
{
    // A refresh that brings the same address leaves the label untouched.
    if (full_address == full_address_)
        return;
    full_address_ = full_address;
    label_->setText(shown_address(full_address_, prefix_len_));
}

}  // namespace monitor
