// The whole path of a received message, from raw bytes to the cell texts:
// the real router feeds a real token store, and every stored record is then
// read by every value rule, the score and the views' text functions, the way
// a refresh would. Invariants of the store are checked after each message.
// Each stored state is read once: only the records that the batches since the
// last read named can have changed, so only those are read again.
//
// One input is a sequence of messages separated by the byte 0x1e, which valid
// JSON never holds, so a seed can be a realistic run: announcements, updates,
// time passing and cleanups.

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "shared/diagnostics.h"
#include "stream/bounded_message_parse.h"
#include "stream/stream_message_router.h"
#include "stream/stream_owner.h"
#include "tokens/clock.h"
#include "tokens/token_score.h"
#include "tokens/token_store.h"
#include "tokens/token_values.h"
#include "views/creation_time.h"
#include "views/number_format.h"
#include "views/table_cells.h"

namespace {

using nlohmann::json;
using namespace monitor;

constexpr char MESSAGE_SEPARATOR = '\x1e';
constexpr double SECONDS_BETWEEN_MESSAGES = 450.0;
constexpr int MESSAGES_PER_CLEANUP = 3;
// An error text quotes at most a bounded prefix of any received value.
constexpr std::size_t MAX_ELEMENT_FAILURE_TEXT = 512;
const json NO_VALUE;
// A pool ceiling that an input of a few kilobytes can pass, so the eviction
// above it is fuzzed too; a store sized for the real ceiling also cost each
// input more than the input itself.
constexpr std::size_t FUZZED_POOL_CEILING = 200;

[[noreturn]] void violated(const char* invariant, const std::string& detail = {})
{
    std::fprintf(stderr, "invariant violated: %s %s\n", invariant, detail.c_str());
    std::abort();
}

void require(bool holds, const char* invariant, const std::string& detail = {})
{
    if (!holds)
        violated(invariant, detail);
}

// The window's part in the message path: the store with its clock, and the
// element failures turned into the diagnostic lines the window would print.
class StoreOwner final : public StreamOwner {
public:
    ManualClock clock;
    TokenStore store { FUZZED_POOL_CEILING };
    // Addresses of elements that carried their own "score" key: the merge
    // copies it over the annotation, so their candidates' scores are the
    // stream's, not the store's.
    std::unordered_set<std::string> received_scores;
    // Addresses the batches named, noted before the store sees them: no
    // other record can have been written since. Only a non-empty string can
    // key the store's containers.
    std::unordered_set<std::string> named_since_check;
    std::unordered_set<std::string> named_since_read;

    void handle_stream_event(const monitor::StreamEvent&) override { }
    void handle_new_tokens(json tokens) override
    {
        note_batch(tokens);
        report(store.handle_new_tokens(std::move(tokens), clock.now()));
        // As a search would: a token of the first batch is pinned, which the
        // ceiling must spare.
        if (!store.search_result_token() && !store.new_tokens_list().empty())
            store.set_search_result_token(store.new_tokens_list().front());
    }
    void handle_update_tokens(json tokens) override
    {
        note_batch(tokens);
        report(store.handle_update_tokens(std::move(tokens), clock.now()));
    }

private:
    void note_batch(const json& tokens)
    {
        if (!tokens.is_array())
            return;
        for (const json& element : tokens) {
            const auto address
                = element.is_object() ? element.find("contractAddress") : json::const_iterator();
            if (!element.is_object() || address == element.end() || !address->is_string())
                continue;
            const auto& text = address->get_ref<const std::string&>();
            if (element.contains("score"))
                received_scores.insert(text);
            if (!text.empty()) {
                named_since_check.insert(text);
                named_since_read.insert(text);
            }
        }
    }

    static void report(const std::vector<std::string>& failures)
    {
        for (const std::string& failure : failures) {
            require(failure.size() <= MAX_ELEMENT_FAILURE_TEXT, "element failure text is bounded",
                std::to_string(failure.size()));
            const QString line = one_line_text(QString::fromStdString(failure));
            require(line.size() <= MAX_DIAGNOSTIC_TEXT + 3, "diagnostic text is cut");
            require(!line.contains(QLatin1Char('\n')) && !line.contains(QLatin1Char('\r')),
                "diagnostic text is one line");
        }
    }
};

// Only the failures that the router documents may leave a message.
void dispatch_one(std::string_view bytes, StoreOwner& owner)
{
    try {
        dispatch_stream_message(
            QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())), owner);
    } catch (const MessageRefused& refused) {
        require(std::string_view(refused.what()).size() <= MAX_PARSE_FAILURE_TEXT + 3,
            "refusal text is bounded");
    } catch (const std::runtime_error&) {
        // ConversionError from the store, and the envelope's own failures.
    } catch (const std::exception& error) {
        violated("undocumented exception", error.what());
    } catch (...) {
        violated("undocumented exception", "not a std::exception");
    }
}

template <typename Read>
void guarded(Read read)
{
    try {
        read();
    } catch (const ConversionError& error) {
        require(std::string_view(error.what()).size() <= MAX_ELEMENT_FAILURE_TEXT,
            "conversion failure text is bounded");
    }
}

// Every value rule on one received or annotated value.
void read_value(const FieldValue& value)
{
    guarded([&] { static_cast<void>(coerce_int(value)); });
    guarded([&] { static_cast<void>(coerce_float(value)); });
    guarded([&] { static_cast<void>(ordering_value(value)); });
    static_cast<void>(is_truthy(value));
    static_cast<void>(equals_one(value));
    static_cast<void>(text_form(value));
    require(describe(value).size() <= 2 * DESCRIBED_TEXT_LIMIT + 64, "describe is bounded");
}

// What the two tables read of a record, in their cell texts.
void read_cells(const FieldValue& record)
{
    static const json zero = 0;
    for (const char* key : { "name", "symbol", "contractAddress" })
        static_cast<void>(field_text(record, key));
    for (const char* key : { "marketCap", "liquidity" })
        static_cast<void>(format_number(field_or(record, key, zero)));
    for (const char* key :
        { "holdersTop10Percent", "holdersInsiderPercent", "holdersSniperPercent", "progress" })
        guarded(
            [&] { static_cast<void>(percent_text(coerce_float(field_or(record, key, zero)))); });
    guarded([&] { static_cast<void>(price_text(coerce_float(field_or(record, "price", zero)))); });
    guarded(
        [&] { static_cast<void>(score_text(ordering_value(field_or(record, "score", zero)))); });
    guarded([&] {
        static_cast<void>(creation_clock_text(coerce_int(field_or(record, "createTime", zero))));
    });
    for (const char* key : { "holders", "count", "countBuy", "countSell" })
        static_cast<void>(text_form(field_or(record, key, zero)));
}

void read_record(const TokenRecord& record)
{
    require(record != nullptr, "stored records exist");
    record->for_each([](std::string_view, const FieldValue& value) { read_value(value); });
    const json as_json = record->to_json();
    require(CompactRecord(as_json).to_json() == as_json, "a record reads back as it was stored");
    guarded([&] {
        const double score = compute_token_score_100(*record);
        require(score >= 0.0 && score <= 100.0, "score from 0 to 100", std::to_string(score));
    });
    read_cells(*record);
}

// The list is checked whole (it holds at most 100); of the candidates, those
// named since the last check, as no other can have changed. The pool stays
// within its ceiling and margin after a batch, and within the ceiling after a
// cleanup, as what a cleanup spares (100 listed, 50 ranked, the pin) is fewer.
void check_store(StoreOwner& owner, std::size_t most_pooled)
{
    const TokenStore& store = owner.store;
    require(store.all_tokens_pool().size() <= most_pooled, "pool within its ceiling",
        std::to_string(store.all_tokens_pool().size()));
    require(store.new_tokens_list().size() <= MAX_NEW_TOKENS_DISPLAY, "new-token list at most 100");
    std::unordered_set<std::string> listed;
    for (const TokenRecord& record : store.new_tokens_list()) {
        const FieldValue address = field_or(*record, "contractAddress", NO_VALUE);
        require(address.is_string(), "listed records have an address");
        require(listed.insert(std::string(address.as_text())).second,
            "new-token list duplicate-free", std::string(address.as_text()));
    }
    for (const std::string& address : owner.named_since_check) {
        const auto candidate = store.right_table_candidates().find(address);
        if (candidate == store.right_table_candidates().end()
            || owner.received_scores.count(address) != 0)
            continue;
        const FieldValue score = field_or(*candidate->second, "score", NO_VALUE);
        require(score.is_number() && score.number() > 0.0, "candidates scored above 0", address);
    }
    owner.named_since_check.clear();
    // The announced addresses are the pool's and the list's, no more.
    for (const std::string& address : listed)
        require(store.announced(address), "listed addresses are seen", address);
    const std::size_t seen = store.footprint().seen_new_tokens;
    require(seen <= store.all_tokens_pool().size() + listed.size(),
        "seen addresses within the pool and the list", std::to_string(seen));
}

// The records named since the last read, in every container that holds
// them. Read before each cleanup, this also reads, in its last state, every
// record the cleanup may remove.
void read_named(StoreOwner& owner)
{
    const TokenStore& store = owner.store;
    std::unordered_set<const CompactRecord*> read;
    const auto read_once = [&read](const TokenRecord& record) {
        if (read.insert(record.get()).second)
            read_record(record);
    };
    for (const TokenRecord& record : store.new_tokens_list()) {
        const FieldValue address = field_or(*record, "contractAddress", NO_VALUE);
        if (address.is_string()
            && owner.named_since_read.count(std::string(address.as_text())) != 0)
            read_once(record);
    }
    for (const std::string& address : owner.named_since_read) {
        const auto pooled = store.all_tokens_pool().find(address);
        if (pooled != store.all_tokens_pool().end())
            read_once(pooled->second);
        const auto candidate = store.right_table_candidates().find(address);
        if (candidate != store.right_table_candidates().end())
            read_once(candidate->second);
    }
    owner.named_since_read.clear();
}

}  // namespace

// Invariants after every message; every changed record read before a
// cleanup may remove it, and those changed since at the end. So each state of
// a record is read once (a record changes only when a batch names it), which
// keeps an input's cost linear.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    StoreOwner owner;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (int message = 1;; ++message) {
        const std::size_t end = rest.find(MESSAGE_SEPARATOR);
        owner.clock.advance(SECONDS_BETWEEN_MESSAGES);
        dispatch_one(rest.substr(0, end), owner);
        check_store(owner, FUZZED_POOL_CEILING + pool_trim_margin(FUZZED_POOL_CEILING));
        if (message % MESSAGES_PER_CLEANUP == 0) {
            read_named(owner);
            static_cast<void>(owner.store.cleanup_token_pool(owner.clock.now()));
            check_store(owner, FUZZED_POOL_CEILING);
        }
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    read_named(owner);
    return 0;
}
