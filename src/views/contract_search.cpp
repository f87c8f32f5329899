#include "views/contract_search.h"

#include <QLineEdit>

#include <utility>

#include "tokens/token_keys.h"
#include "tokens/token_values.h"
#include "views/code_points.h"
#include "views/single_line_text.h"

namespace monitor {

namespace {

constexpr qsizetype SEARCH_KEY_LENGTH = 42;
constexpr qsizetype KEY_HEAD_IN_MESSAGE = 8;

// The found message names the token: its name text, the text form of a name
// that is not a text, or the head of the key when the record has no name.
QString found_name(const FieldValue& record, const QString& key)
{
    const std::optional<FieldValue> name = record.member(NAME_KEY);
    if (!name)
        return first_code_points(key, KEY_HEAD_IN_MESSAGE);
    if (name->is_string())
        return QString::fromUtf8(name->as_text().data(), qsizetype(name->as_text().size()));
    return QString::fromStdString(text_form(*name));
}

}  // namespace

ContractSearch::ContractSearch(const TokenStore& store, QLineEdit& search_input)
    : store_(store)
    , search_input_(search_input)
{
}

std::optional<QString> ContractSearch::search_key(const QString& typed)
{
    // QString::trimmed drops exactly the characters Unicode calls white space.
    const QString key = typed.trimmed().toLower();
    if (!key.startsWith(QStringLiteral("0x")) || code_point_count(key) != SEARCH_KEY_LENGTH)
        return std::nullopt;
    return key;
}

TokenRecord ContractSearch::find_in_pool(const TokenStore& store, const QString& key)
{
    const TokenStore::RecordPool& pool = store.all_tokens_pool();
    const std::string exact = key.toStdString();
    if (const auto hit = pool.find(exact); hit != pool.end())
        return hit->second;
    // The pool keeps addresses as received, often with capital letters. The
    // store's index offers every address that can match; Unicode lower case,
    // which the token layer does not know, decides.
    const std::string* best = nullptr;
    for (const std::string* address : store.address_case_index().candidates(exact)) {
        if (best && *best < *address)
            continue;
        if (QString::fromStdString(*address).toLower() == key)
            best = address;
    }
    return best ? TokenRecord(pool.at(*best)) : TokenRecord();
}

void ContractSearch::handle_search()
{
    const std::optional<QString> key = search_key(search_input_.text());
    if (!key) {
        Q_EMIT status_text_requested(QStringLiteral("请输入有效的合约地址!"), 3000);
        return;
    }
    TokenRecord found = find_in_pool(store_, *key);
    if (!found) {
        Q_EMIT status_text_requested(
            QStringLiteral("内存池中暂未找到该代币，请等待数据更新..."), 3000);
        return;
    }
    const QString name = found_name(*found, *key);
    Q_EMIT pin_requested(found);
    Q_EMIT status_text_requested(
        QStringLiteral("已找到并置顶: ") + single_line_text(name, STATUS_NAME_MAX_CHARS),
        TEMP_STATUS_MS);
}

void ContractSearch::handle_clear_search()
{
    search_input_.clear();
    if (!store_.search_result_token())
        return;
    Q_EMIT unpin_requested();
    Q_EMIT status_text_requested(QStringLiteral("已清除查找结果"), TEMP_STATUS_MS);
}

}  // namespace monitor
