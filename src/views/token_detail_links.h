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
// http or https address with a host that is not on the trader's own machine
// or network; anything else (another scheme, a bare name, a script, a
// loopback, private or link-local address) is only shown, never opened.
std::optional<QUrl> openable_social_url(const QString& text);

// Whether `host` (as QUrl gives it) names the machine itself or a place on
// its own network: localhost, a loopback, private, link-local, unique-local
// or unspecified IPv4 or IPv6 address.
bool is_local_host(const QString& host);

// The host as a link shows it: its ASCII form, so a name that mixes
// look-alike letters of other scripts (a Cyrillic "і" in "bіnance.com")
// shows as the punycode it is.
QString shown_host(const QUrl& url);

}  // namespace monitor
