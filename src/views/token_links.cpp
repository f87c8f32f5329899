#include "views/token_links.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

#include "build_settings.h"
#include "tokens/token_keys.h"
#include "tokens/token_values.h"
#include "views/code_points.h"
#include "views/single_line_text.h"

#include <limits>

namespace monitor {

QUrl token_page_url(const QString& contract_address)
{
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(contract_address));
    return QUrl(
        QString::fromUtf8(build_settings::TOKEN_PAGE_URL_PREFIX) + encoded, QUrl::TolerantMode);
}

QString link_failed_text(const QUrl& url)
{
    constexpr qsizetype SHOWN_LINK_LIMIT = 60;
    const QString shown = single_line_text(url.toDisplayString(), SHOWN_LINK_LIMIT);
    return QStringLiteral("无法打开链接: ") + shown;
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
    if (!is_truthy(address) || !address.is_string())
        return;
    open_link(token_page_url(
                  QString::fromUtf8(address.as_text().data(), qsizetype(address.as_text().size()))),
        status);
}

void copy_to_clipboard(const QString& text, const StatusRequest& status)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
    const QString shown = single_line_text(text, std::numeric_limits<qsizetype>::max());
    status(QStringLiteral("合约地址已复制: ") + first_code_points(shown, 6) + QStringLiteral("...")
            + last_code_points(shown, 4),
        TEMP_STATUS_MS);
}

}  // namespace monitor
