#pragma once

#include <optional>
#include <string>

#include <QObject>
#include <QString>

#include "tokens/token_store.h"
#include "views/status_request.h"

class QLineEdit;

namespace monitor {

// Looks a typed contract address up in the pool and asks for its token to be
// pinned at the top of the ranking until cleared. The window owns the field
// and buttons, forwards their clicks here and carries out the requests.
class ContractSearch : public QObject {
    Q_OBJECT
public:
    ContractSearch(const TokenStore& store, QLineEdit& search_input);

    void handle_search();
    void handle_clear_search();

    // The typed text trimmed of Unicode white space and lower-cased, when it
    // starts with "0x" and is exactly 42 code points long; otherwise nothing.
    static std::optional<QString> search_key(const QString& typed);

    // The pool's record of `key` (already lower-cased): the exact key wins,
    // else a key whose Unicode lower case equals it (the smallest such key,
    // byte-wise, if several).
    static TokenRecord find_in_pool(const TokenStore& store, const QString& key);

Q_SIGNALS:
    // The found token is to be pinned, and the ranking redrawn, before the
    // search says so in the status line.
    void pin_requested(const monitor::TokenRecord& token);
    // The pin is to be cleared and the ranking redrawn.
    void unpin_requested();
    void status_text_requested(const QString& text, int duration_ms);

private:
    const TokenStore& store_;
    QLineEdit& search_input_;
};

}  // namespace monitor
