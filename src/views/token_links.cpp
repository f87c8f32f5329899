#include "views/token_links.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

#include "build_settings.h"
#include "tokens/contract_address.h"
#include "tokens/token_keys.h"
#include "tokens/token_values.h"
#include "views/code_points.h"
#include "views/single_line_text.h"
#include "views/token_detail_links.h"

namespace monitor {

QUrl token_page_url(const QString& contract_address)
{
    // Encoding turns a slash into %2F and a question mark into %3F, so neither acts as a
    // separator.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(contract_address));
    return QUrl(
        QString::fromUtf8(build_settings::TOKEN_PAGE_URL_PREFIX) + encoded, QUrl::TolerantMode);
}

namespace {

void refuse(const StatusRequest& status)
{
    status(QString::fromUtf16(INVALID_ADDRESS_TEXT), TEMP_STATUS_MS);
}

}  // namespace

bool is_contract_address(QStringView text)
{
    // An address is ASCII: any other unit (a full-width digit) fails here.
    for (const QChar c : text) {
        if (c.unicode() > 0x7F)
            return false;
    }
    const QByteArray ascii = text.toLatin1();
    return is_contract_address(std::string_view(ascii.constData(), std::size_t(ascii.size())));
}

QString link_failed_text(const QUrl& url)
{
    constexpr qsizetype SHOWN_LINK_LIMIT = 60;
    return QStringLiteral("无法打开链接: ")
        + single_line_text(url.toDisplayString(), SHOWN_LINK_LIMIT);
}

void open_link(const QUrl& url, const StatusRequest& status)
{
    if (!QDesktopServices::openUrl(url) && status)
        status(link_failed_text(url), TEMP_STATUS_MS);
}

void open_binance_link(const TokenRecord& token, const StatusRequest& status)
{
    if (!token)
        return;
    const FieldValue address = field_or(*token, CONTRACT_ADDRESS_KEY, FieldValue());
    if (!is_truthy(address))
        return;
    if (!address.is_string() || !is_contract_address(address.as_text())) {
        refuse(status);
        return;
    }
    open_link(token_page_url(
                  QString::fromUtf8(address.as_text().data(), qsizetype(address.as_text().size()))),
        status);
}

void open_bscscan_link(const QString& address, const StatusRequest& status)
{
    if (!is_contract_address(address)) {
        refuse(status);
        return;
    }
    open_link(bscscan_token_url(address), status);
}

void copy_to_clipboard(const QString& text, const StatusRequest& status)
{
    if (!is_contract_address(text)) {
        refuse(status);
        return;
    }
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
    status(QStringLiteral("合约地址已复制: ") + first_code_points(text, 6) + QStringLiteral("...")
            + last_code_points(text, 4),
        TEMP_STATUS_MS);
}

}  // namespace monitor
