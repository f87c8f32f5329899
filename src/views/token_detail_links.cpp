#include "views/token_detail_links.h"

namespace monitor {

QUrl bscscan_token_url(const QString& contract_address)
{
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(contract_address));
    return QUrl(QStringLiteral("https://bscscan.com/token/") + encoded, QUrl::TolerantMode);
}

std::optional<QUrl> openable_social_url(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    return url;
}

}  // namespace monitor
