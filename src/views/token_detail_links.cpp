#include "views/token_detail_links.h"

#include <QHostAddress>

#include <utility>

namespace monitor {

QUrl bscscan_token_url(const QString& contract_address)
{
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(contract_address));
    return QUrl(QStringLiteral("https://bscscan.com/token/") + encoded, QUrl::TolerantMode);
}

bool is_local_host(const QString& host)
{
    const QString name = host.toLower();
    if (name == QLatin1String("localhost") || name.endsWith(QLatin1String(".localhost")))
        return true;
    QHostAddress address;
    if (!address.setAddress(name))
        return false;
    // An IPv6 form of an IPv4 address (::ffff:127.0.0.1) is judged as that.
    bool mapped = false;
    const QHostAddress ipv4(address.toIPv4Address(&mapped));
    if (mapped)
        address = ipv4;
    const std::pair<QHostAddress, int> private_ranges[] = {
        { QHostAddress(QStringLiteral("10.0.0.0")), 8 },
        { QHostAddress(QStringLiteral("172.16.0.0")), 12 },
        { QHostAddress(QStringLiteral("192.168.0.0")), 16 },
        { QHostAddress(QStringLiteral("100.64.0.0")), 10 },  // carrier-grade NAT
        { QHostAddress(QStringLiteral("fc00::")), 7 },
        { QHostAddress(QStringLiteral("fec0::")), 10 },
    };
    for (const auto& [network, prefix] : private_ranges) {
        if (address.isInSubnet(network, prefix))
            return true;
    }
    const bool unspecified = address == QHostAddress(QHostAddress::AnyIPv4)
        || address == QHostAddress(QHostAddress::AnyIPv6);
    return address.isLoopback() || address.isLinkLocal() || unspecified;
}

QString shown_host(const QUrl& url)
{
    const QByteArray ascii = QUrl::toAce(url.host());
    return ascii.isEmpty() ? url.host() : QString::fromLatin1(ascii);
}

std::optional<QUrl> openable_social_url(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || is_local_host(url.host()))
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    return url;
}

}  // namespace monitor
