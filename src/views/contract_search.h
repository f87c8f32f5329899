#pragma once

#include <optional>
#include <string>

#include <QObject>
#include <QString>

#include "tokens/token_store.h"
#include "views/status_sink.h"

class QLineEdit;

namespace monitor {

// Looks a typed contract address up in the pool and pins its token at the
// top of the ranking until cleared. The window owns the field and buttons and
// forwards their clicks here.
class ContractSearch : public QObject {
    Q_OBJECT
public:
    ContractSearch(TokenStore& store, QLineEdit& search_input, StatusSink& status);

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
    // A token was pinned or the pin was cleared: the ranking is to be redrawn.
    void pin_changed();

private:
    TokenStore& store_;
    QLineEdit& search_input_;
    StatusSink& status_;
};

}  // namespace monitor
