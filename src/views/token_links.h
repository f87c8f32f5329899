#pragma once

#include <QString>
#include <QUrl>

#include "tokens/token_store.h"
#include "views/status_request.h"

namespace monitor {

// The token's page: the build's page prefix followed by the contract address
// as one percent-encoded path segment, so an address from the feed can never
// reach into the query, the fragment or another path of the site.
QUrl token_page_url(const QString& contract_address);

// Opens `url` in the default browser; when no browser takes it, `status`
// (if given) says so with the link's first characters.
void open_link(const QUrl& url, const StatusRequest& status);

// The status text of a link that could not be opened.
QString link_failed_text(const QUrl& url);

// Opens the token's page in the default browser. A record without a usable
// address (absent, null, empty, or not a text) opens nothing.
void open_binance_link(const TokenRecord& token, const StatusRequest& status = {});

// Puts `text` on the clipboard whole and confirms it in the status line with
// its first 6 and last 4 characters.
void copy_to_clipboard(const QString& text, const StatusRequest& status);

}  // namespace monitor
