// What the worst message that the client accepts costs in resident memory,
// measured over the resting state: parsed by the real router and taken into a
// real token store. The limits of bounded_message_parse.h make this bounded;
// the README states the bound that this test holds the code to.

#include "stream/bounded_message_parse.h"
#include "stream/stream_message_router.h"
#include "stream/stream_owner.h"
#include "tokens/token_store.h"

#include <QFile>
#include <QTest>

#include <malloc.h>

#include <climits>
#include <optional>
#include <utility>

namespace {

// Resident memory over the resting state that one accepted message may cost:
// the README's figure, less the socket's own copies of the message (at most
// four times MAX_MESSAGE_BYTES) that the router never sees.
constexpr double BOUND_MIB = 60.0;

class StoringOwner final : public monitor::StreamOwner {
public:
    monitor::TokenStore store;
    void handle_stream_event(const monitor::StreamEvent&) override { }
    void handle_new_tokens(nlohmann::json tokens) override
    {
        static_cast<void>(store.handle_new_tokens(std::move(tokens), 1'700'000'000.0));
    }
    void handle_update_tokens(nlohmann::json tokens) override
    {
        static_cast<void>(store.handle_update_tokens(std::move(tokens), 1'700'000'000.0));
    }
};

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
std::optional<double> status_kib(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble();
    }
    return std::nullopt;
}

// Starts a new peak: VmHWM falls back to the current VmRSS.
bool reset_peak()
{
    QFile clear_refs(QStringLiteral("/proc/self/clear_refs"));
    return clear_refs.open(QIODevice::WriteOnly) && clear_refs.write("5") == 1;
}

// Fills "d" of a new-token message with up to `count` elements `element(i)`,
// stopping before the next one would pass a limit: the byte cap or the value
// cap (`values_per_element` each).
template <typename Element>
QByteArray fill_to_the_limits(
    const char* stream, std::size_t values_per_element, Element element, int count = INT_MAX)
{
    QByteArray message = QByteArray(R"({"stream":")") + stream + R"(","d":[)";
    const QByteArray end = "]}";
    std::size_t values = 3;  // the envelope, its name and "d"
    for (int i = 0; i < count; ++i) {
        const QByteArray next = (i == 0 ? "" : ",") + element(i);
        if (std::size_t(message.size() + next.size() + end.size()) > monitor::MAX_MESSAGE_BYTES
            || values + values_per_element > monitor::MAX_MESSAGE_VALUES)
            break;
        message += next;
        values += values_per_element;
    }
    return message + end;
}

const char NEW_TOKENS[] = "w3w@pulse-rank@56_new_tokens";

}  // namespace

class TestMessageCost : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void worst_messages_stay_within_the_bound_data();
    void worst_messages_stay_within_the_bound();
};

void TestMessageCost::worst_messages_stay_within_the_bound_data()
{
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("realistic batch of 100 records (baseline)") << fill_to_the_limits(
        NEW_TOKENS, 14,
        [](int i) {
            return QByteArray(R"({"contractAddress":"0x)") + QByteArray::number(i, 16)
                + R"(","name":"Token","symbol":"TKN","exclusive":1,"progress":0.5,)"
                + R"("holders":120,"liquidity":5000.5,"marketCap":60000,"count":300,)"
                + R"("countBuy":200,"countSell":100,"price":0.0000123,)"
                + R"("createTime":1700000000000})";
        },
        100);
    QTest::newRow("empty objects")
        << fill_to_the_limits(NEW_TOKENS, 1, [](int) { return QByteArray("{}"); });
    QTest::newRow("empty arrays") << fill_to_the_limits(
        NEW_TOKENS, 1, [](int) { return QByteArray("[]"); });
    QTest::newRow("zeros") << fill_to_the_limits(
        NEW_TOKENS, 1, [](int) { return QByteArray("0"); });
    QTest::newRow("one long text") << fill_to_the_limits(
        NEW_TOKENS, 1,
        [](int) { return '"' + QByteArray(qsizetype(monitor::MAX_MESSAGE_BYTES) - 64, 'x') + '"'; },
        1);
    QTest::newRow("smallest new tokens, all stored") << fill_to_the_limits(NEW_TOKENS, 2,
        [](int i) { return R"({"contractAddress":")" + QByteArray::number(i, 36) + "\"}"; });
    QTest::newRow("new tokens with many small members, all stored")
        << fill_to_the_limits(NEW_TOKENS, 11, [](int i) {
               return R"({"contractAddress":")" + QByteArray::number(i, 36)
                   + R"(","a":0,"b":0,"c":0,"d":0,"e":0,"f":0,"g":0,"h":0,"i":0})";
           });
}

void TestMessageCost::worst_messages_stay_within_the_bound()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer's allocator keeps freed memory and adds red zones");
#endif
    QFETCH(QByteArray, message);
    QVERIFY(std::size_t(message.size()) <= monitor::MAX_MESSAGE_BYTES);

    StoringOwner owner;
    // Memory that earlier rows freed goes back to the system first, so it
    // neither hides this row's cost nor counts as part of it.
    malloc_trim(0);
    if (!reset_peak() || !status_kib("VmRSS") || !status_kib("VmHWM"))
        QSKIP("this system does not report a resettable peak of resident memory");
    const double resting_kib = *status_kib("VmRSS");
    monitor::dispatch_stream_message(message, owner);
    const double peak_mib = (*status_kib("VmHWM") - resting_kib) / 1024.0;

    qInfo("%s: message %.2f MiB, %zu records stored; peak %.1f MiB over resting",
        QTest::currentDataTag(), message.size() / 1048576.0, owner.store.all_tokens_pool().size(),
        peak_mib);
    QVERIFY2(peak_mib <= BOUND_MIB,
        qPrintable(QStringLiteral("%1 MiB over the resting state").arg(peak_mib)));
}

QTEST_GUILESS_MAIN(TestMessageCost)
#include "tst_message_cost.moc"
