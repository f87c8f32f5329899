#pragma once

// Where the detail window's link buttons lead.

#include <optional>

#include <QString>
#include <QUrl>

namespace monitor {

// https://bscscan.com/token/{address}, the address one percent-encoded path
// segment (as on the token page), so it cannot reach another path or a query.
QUrl bscscan_token_url(const QString& contract_address);

// A social link from the stream as a URL to open, only when it is a whole
// http or https address with a host; anything else (another scheme, a bare
// name, a script) is only shown, never opened.
std::optional<QUrl> openable_social_url(const QString& text);

}  // namespace monitor
