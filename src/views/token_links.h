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

// The status text of a copy or a link refused because its text is not a
// contract address.
inline constexpr char16_t INVALID_ADDRESS_TEXT[] = u"合约地址格式无效，未复制";

// is_contract_address for a text the views hold.
bool is_contract_address(QStringView text);

// Opens `url` in the default browser; when no browser takes it, `status`
// says so with the link's first characters.
void open_link(const QUrl& url, const StatusRequest& status);

// The status text of a link that could not be opened.
QString link_failed_text(const QUrl& url);

// Opens the token's page in the default browser. A record without an address
// (absent, null or empty) opens nothing; one whose address is not a contract
// address opens nothing and says so through `status`.
void open_binance_link(const TokenRecord& token, const StatusRequest& status);

// Opens the address's page on BscScan, or refuses a text that is not a
// contract address through `status`.
void open_bscscan_link(const QString& address, const StatusRequest& status);

// Puts a contract address on the clipboard whole and confirms it through
// `status` with its first 6 and last 4 characters; any other text is refused
// there and the clipboard keeps what it had.
void copy_to_clipboard(const QString& text, const StatusRequest& status);

}  // namespace monitor
