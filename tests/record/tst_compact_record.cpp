#include "record/compact_record.h"
#include "record/field_value.h"
#include "record/key_table.h"

#include <QtTest>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

using monitor::CompactRecord;
using monitor::FieldKind;
using monitor::FieldValue;
using monitor::KeyTable;
using nlohmann::json;

// Lets whole JSON values be columns of the data tables.
Q_DECLARE_METATYPE(json)

namespace {

using Int = std::int64_t;
using Unsigned = std::uint64_t;

const Int INT_MIN64 = std::numeric_limits<Int>::min();
const Int INT_MAX64 = std::numeric_limits<Int>::max();
const Unsigned UINT_MAX64 = std::numeric_limits<Unsigned>::max();
// Starts the loop that draws random reals, and serves as the value that is not equal to itself in
// the equality rows.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Writes non-ASCII characters as escapes and replaces bytes that are not UTF-8. Many texts here
// hold such bytes, and the default handling would throw while a failure message is being built.
std::string shown(const json& value)
{
    return value.dump(-1, ' ', true, json::error_handler_t::replace);
}

// Tells the three number kinds apart, which nlohmann's own type_name() does not: it says "number"
// for all of them.
const char* kind_label(json::value_t type)
{
    switch (type) {
    case json::value_t::null:
        return "null";
    case json::value_t::boolean:
        return "boolean";
    case json::value_t::number_integer:
        return "number_integer";
    case json::value_t::number_unsigned:
        return "number_unsigned";
    case json::value_t::number_float:
        return "number_float";
    case json::value_t::string:
        return "string";
    case json::value_t::array:
        return "array";
    case json::value_t::object:
        return "object";
    default:
        return "other";
    }
}

// A key as a failure message shows it: long names are cut short.
std::string key_label(const std::string& key)
{
    if (key.size() <= 24)
        return shown(json(key));
    // An 80-byte name shows its first 12 bytes followed by "...(80 bytes)", so names that differ
    // only in length can still be told apart.
    return shown(json(key.substr(0, 12))) + "...(" + std::to_string(key.size()) + " bytes)";
}

// Where `actual` first differs from `expected`, nothing when they are the
// same. Stricter than nlohmann's ==, which takes 1, 1u and 1.0 (and 0.0 and
// -0.0) as equal: the kind of every value and the bits of every real count.
std::optional<std::string> first_difference(
    const json& actual, const json& expected, const std::string& path = "$")
{
    // Comes first because the steps below read `actual` as the kind that `expected` has.
    if (actual.type() != expected.type()) {
        return path + ": " + kind_label(actual.type()) + " " + shown(actual) + " where "
            + kind_label(expected.type()) + " " + shown(expected) + " was put in";
    }
    // With equal member counts, finding each expected key in `actual` proves that the key sets
    // match, so no second pass for surplus keys is needed. Two scalars of the same kind have the
    // same size and pass straight through.
    if (actual.size() != expected.size()) {
        return path + ": " + std::to_string(actual.size()) + " members where "
            + std::to_string(expected.size()) + " were put in";
    }
    if (expected.is_object()) {
        for (const auto& [key, value] : expected.items()) {
            // The path grows with each level, so a difference inside a nested object is reported
            // as, for example, $."o"."p" and leads straight to the member.
            const std::string where = path + "." + key_label(key);
            const auto hit = actual.find(key);
            if (hit == actual.end())
                return where + ": missing";
            if (auto difference = first_difference(*hit, value, where))
                return difference;
        }
        return std::nullopt;
    }
    if (expected.is_array()) {
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (auto difference
                = first_difference(actual[i], expected[i], path + "[" + std::to_string(i) + "]"))
                return difference;
        }
        return std::nullopt;
    }
    // Comparing bits tells 0.0 from -0.0 and accepts a NaN with the same bits, where == would do
    // the opposite in both cases. The other kinds have no such values, so plain equality is enough
    // once the kinds match.
    const bool same = expected.is_number_float() ? std::bit_cast<Unsigned>(actual.get<double>())
            == std::bit_cast<Unsigned>(expected.get<double>())
                                                 : actual == expected;
    if (!same)
        return path + ": " + shown(actual) + " where " + shown(expected) + " was put in";
    return std::nullopt;
}

// QFAIL returns from the function it stands in, so the macro belongs directly in a void test
// function. Inside a lambda or helper it would end just that, and the test would go on.
#define VERIFY_SAME_JSON(actual, expected)                                                         \
    do {                                                                                           \
        if (const auto difference = first_difference((actual), (expected)))                        \
            QFAIL(difference->c_str());                                                            \
    } while (false)

// The expected kind is worked out from nlohmann's type alone, so the check of FieldValue::kind()
// does not lean on the code being tested.
FieldKind kind_of(const json& value)
{
    switch (value.type()) {
    case json::value_t::boolean:
        return FieldKind::boolean;
    case json::value_t::number_integer:
        return FieldKind::integer;
    case json::value_t::number_unsigned:
        return FieldKind::unsigned_integer;
    case json::value_t::number_float:
        return FieldKind::real;
    case json::value_t::string:
        return FieldKind::text;
    case json::value_t::array:
        return FieldKind::array;
    case json::value_t::object:
        return FieldKind::object;
    default:
        return FieldKind::null;
    }
}

// Texts with every byte value, NUL and bytes that are not UTF-8 included.
std::string all_bytes_text(std::size_t length, unsigned first = 0)
{
    std::string text(length, '\0');
    // 37 shares no factor with 256, so any 256 bytes in a row hold each value once; shorter texts
    // hold part of them. From 0 the bytes run 0, 37, 74 and so on, and the eighth is 259 % 256 =
    // 3. A different `first` gives a different text of the same length.
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>((first + i * 37) % 256);
    return text;
}

std::string letters(std::size_t length, char letter = 'x')
{
    // The parentheses matter: with braces the two arguments would be taken as a list of two
    // characters.
    return std::string(length, letter);
}

std::string long_key(std::size_t length, char letter = 'n')
{
    // At the lengths used here, no name made this way is in TEST_KEY_NAMES, so the records have to
    // store its bytes themselves.
    return std::string(length, letter);
}

// Names that the records under test store as numbers; any other name they
// keep themselves.
const std::string_view TEST_KEY_NAMES[]
    = { "price", "symbol", "a", "", "volume_24h", std::string_view("k\0y", 3), "inner", "x", "t" };
const KeyTable& test_keys()
{
    // Built on first use and kept until the program ends, so it outlives each record that the
    // tests build on it.
    static const KeyTable keys(TEST_KEY_NAMES);
    return keys;
}

// A view made with the factory for the value's kind rather than from JSON.
FieldValue factory_view(const json& value)
{
    switch (value.type()) {
    case json::value_t::boolean:
        return FieldValue::boolean(value.get<bool>());
    case json::value_t::number_integer:
        return FieldValue::integer(value.get<Int>());
    case json::value_t::number_unsigned:
        return FieldValue::unsigned_integer(value.get<Unsigned>());
    case json::value_t::number_float:
        return FieldValue::real(value.get<double>());
    case json::value_t::string:
        // get_ref gives the string inside `value`. A copy would be a temporary whose bytes are
        // gone when the view is returned; as it is, the view is good for as long as `value` lives.
        return FieldValue::text(value.get_ref<const std::string&>());
    default:
        return FieldValue(value);
    }
}

// Random values of every kind, with text lengths spread so that inline texts,
// texts in the arena, texts replacing longer ones and arena growth all occur.
class RandomValues {
public:
    // The same seed and the same order of calls give the same run, which is what makes a reported
    // seed and step useful. The distribution's mapping is left to the standard library, so another
    // library may draw other values from the same seed.
    RandomValues(std::uint32_t seed, std::vector<std::string> keys)
        : rng_(seed)
        , keys_(std::move(keys))
    {
    }

    // Gives 0 to bound - 1, both included. The bound must be at least 1, since 0 would wrap around
    // to the largest size.
    std::size_t below(std::size_t bound)
    {
        return std::uniform_int_distribution<std::size_t>(0, bound - 1)(rng_);
    }
    bool chance(unsigned percent) { return below(100) < percent; }

    // Returns a reference into keys_, which is not changed after construction, so a caller can
    // hold two drawn names at once.
    const std::string& key() { return keys_[below(keys_.size())]; }

    // Two draws in five give 0 to 8 bytes, which fit in a slot. Two more give 9 to 40 bytes and
    // the last 41 to 440, which need the arena.
    std::string text()
    {
        std::size_t length = 0;
        switch (below(5)) {
        case 0:
        case 1:
            length = below(9);
            break;
        case 2:
        case 3:
            length = 9 + below(32);
            break;
        default:
            length = 41 + below(400);
            break;
        }
        std::string bytes(length, '\0');
        for (char& byte : bytes)
            byte = static_cast<char>(below(256));
        return bytes;
    }

    // At depth 0 the draw stops at 6, which leaves out arrays and objects. Each nested call passes
    // a smaller depth, so the recursion ends.
    json value(int depth)
    {
        switch (below(depth > 0 ? 9 : 7)) {
        case 0:
            return nullptr;
        case 1:
            return chance(50);
        case 2:
            // Half the draws lie between -1000 and 999, the rest use 64 random bits. The C++ type
            // decides the JSON kind, so a non-negative value from here is still a signed integer.
            return chance(50) ? Int(below(2000)) - 1000
                              : std::bit_cast<Int>(Unsigned(rng_()) << 32 | rng_());
        case 3:
            return chance(50) ? Unsigned(below(2000)) : Unsigned(rng_()) << 32 | rng_();
        case 4:
            return real();
        case 5:
        case 6:
            return text();
        case 7: {
            json array = json::array();
            for (std::size_t n = below(5); n > 0; --n)
                array.push_back(value(depth - 1));
            return array;
        }
        default:
            return object(below(5), depth - 1);
        }
    }

    // The member count is an upper limit: when a name is drawn twice, the later value replaces the
    // earlier one.
    json object(std::size_t members, int depth)
    {
        json result = json::object();
        for (; members > 0; --members)
            result[key()] = value(depth);
        return result;
    }

private:
    // One draw in four is negative zero, one is a multiple of an eighth from -60 to 64.875, and
    // the other two are random bits.
    double real()
    {
        switch (below(4)) {
        case 0:
            return -0.0;
        case 1:
            return double(below(1000)) / 8.0 - 60.0;
        default: {
            double number = NaN;
            // The NaN start value makes the loop draw at least once. Bits that spell an infinity
            // or a NaN are drawn again.
            while (!std::isfinite(number))
                number = std::bit_cast<double>(Unsigned(rng_()) << 32 | rng_());
            return number;
        }
        }
    }

    std::mt19937 rng_;
    std::vector<std::string> keys_;
};

// One random operation on `record`, mirrored on the plain JSON `model`.
// Returns what went wrong, if anything, beyond the record no longer matching
// the model (the caller checks that).
std::optional<std::string> random_step(
    RandomValues& random, CompactRecord& record, json& model, std::string& done)
{
    // The value lives only until this lambda returns, so a record that kept the view instead of
    // copying what it shows would be caught by the next comparison. The view comes from either
    // constructor path with equal chance.
    const auto set_random = [&](CompactRecord& target, json& target_model) {
        const std::string& key = random.key();
        const json value = random.value(2);
        target.set(key, random.chance(50) ? factory_view(value) : FieldValue(value));
        target_model[key] = value;
    };
    // Writes to a copy; the original must not change, nested objects included.
    const auto write_copy = [&](CompactRecord& copy) -> std::optional<std::string> {
        // From here on the model follows the copy, so the original is checked against this
        // snapshot. The callers then put the copy in the record's place, which brings record and
        // model back into step.
        const json before = model;
        for (std::size_t n = 1 + random.below(3); n > 0; --n) {
            const std::string& key = random.key();
            if (random.chance(30)) {
                copy.erase(key);
                model.erase(key);
            } else {
                set_random(copy, model);
            }
        }
        if (auto difference = first_difference(record.to_json(), before))
            return "the original changed when its copy was written: " + *difference;
        return std::nullopt;
    };

    // Of the twenty outcomes seven set a member, two copy one member to another, three erase, two
    // merge, four cover copying, moving and nested edits, and the last two rebuild the record.
    switch (random.below(20)) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
        done = "set";
        set_random(record, model);
        return std::nullopt;
    case 7:
    case 8: {
        done = "set from a member of the same record";
        const std::string& target = random.key();
        const std::string& source = random.key();
        // An absent source leaves both sides unchanged. Source and target may also be the same
        // name, which makes the record write a member from itself.
        if (const auto value = record.find(source)) {
            record.set(target, *value);
            // The value is copied out before the model is written, so adding the target or writing
            // over the source cannot affect what is stored.
            const json copy = model.at(source);
            model[target] = copy;
        }
        return std::nullopt;
    }
    case 9:
    case 10:
    case 11: {
        done = "erase";
        const std::string& key = random.key();
        // The name may be absent; erasing must then do nothing on either side.
        record.erase(key);
        model.erase(key);
        return std::nullopt;
    }
    case 12:
    case 13: {
        done = "merge";
        const json update = random.object(random.below(5), 2);
        // Merging replaces whole top-level members. A nested object in the update takes the place
        // of the old one and is not joined with it, as the plain assignment to the model shows.
        record.merge(update);
        for (const auto& [key, value] : update.items())
            model[key] = value;
        return std::nullopt;
    }
    case 14: {
        done = "copy-construct, write the copy, go on with it";
        CompactRecord copy(record);
        auto failure = write_copy(copy);
        record = std::move(copy);
        return failure;
    }
    case 15: {
        done = "copy-assign, write the copy, go on with it";
        // The assigned record starts with a member of its own, so a copy assignment that left old
        // contents behind would show "stale" among the members.
        CompactRecord copy(json { { "stale", letters(30) } });
        copy = record;
        auto failure = write_copy(copy);
        // Assigned by copy rather than by move, so the record has to stand on its own after `copy`
        // is destroyed at the end of this case.
        record = copy;
        return failure;
    }
    case 16: {
        done = "move-construct and move back";
        CompactRecord moved(std::move(record));
        // The record has been moved from at this point and is only assigned to, not read.
        record = std::move(moved);
        return std::nullopt;
    }
    case 17: {
        done = "edit a nested object through a copy of it";
        const std::string& key = random.key();
        const auto nested = record.find(key);
        if (!nested || !nested->is_object())
            return std::nullopt;
        // A copy of the nested object is edited and then set back, because the view gives no way
        // to write in place. The name is present and holds an object on both sides, so model[key]
        // below edits the model's object directly.
        CompactRecord inner(*nested->compact_object());
        set_random(inner, model[key]);
        record.set(key, inner);
        return std::nullopt;
    }
    default:
        done = "build afresh from the model";
        // Gives 0 to 2 spare slots and, one time in five, a table without names, so the same
        // contents go on under another layout in the middle of a run.
        record = CompactRecord(
            model, random.chance(80) ? test_keys() : KeyTable::none(), random.below(3));
        return std::nullopt;
    }
}

// Stops at the first failure and names the seed, the step and the operation, which is enough to
// repeat the run up to that point.
std::optional<std::string> run_model(
    std::uint32_t seed, int steps, const std::vector<std::string>& keys)
{
    RandomValues random(seed, keys);
    CompactRecord record(json::object(), test_keys());
    json model = json::object();
    for (int step = 0; step < steps; ++step) {
        std::string done;
        const std::string where
            = "seed " + std::to_string(seed) + ", step " + std::to_string(step) + ", ";
        // A failure found inside the step is reported first, because it says more than the
        // comparison of the whole record that follows.
        if (auto failure = random_step(random, record, model, done))
            return where + done + ": " + *failure;
        if (auto difference = first_difference(record.to_json(), model))
            return where + "after " + done + ": " + *difference;
        // The size is checked on its own, since matching contents alone would not reveal a wrong
        // member count.
        if (record.size() != model.size())
            return where + "after " + done + ": size " + std::to_string(record.size());
    }
    return std::nullopt;
}

// Names in the test table and names that records keep themselves.
std::vector<std::string> model_keys()
{
    // The first six names are in the test table and the other six are not; "pr" is there as a
    // prefix of "price". With only twelve names, random steps often hit members that already
    // exist. The name with a NUL byte needs its explicit length, or it would end after the first
    // letter.
    return { "price", "symbol", "a", "", "volume_24h", std::string("k\0y", 3), "b", "pr",
        letters(64, 'm'), long_key(80, 'q'), long_key(300, 'z'), all_bytes_text(90, 7) };
}

}  // namespace

class TestCompactRecord : public QObject {
    Q_OBJECT

private slots:
    // Round trips
    void round_trip_data();
    void round_trip();
    void round_trip_by_set_data();
    void round_trip_by_set();
    void rejects_what_is_not_an_object_data();
    void rejects_what_is_not_an_object();

    // Random operations against a plain JSON model
    void matches_a_json_model_data();
    void matches_a_json_model();

    // Values read from the record written back into it
    void set_from_own_member_data();
    void set_from_own_member();
    void replace_object_by_its_own_member();

    // Memory
    void short_texts_take_no_arena_data();
    void short_texts_take_no_arena();
    void long_text_replaced_in_place_data();
    void long_text_replaced_in_place();
    void text_keeps_its_place_as_its_length_wavers_data();
    void text_keeps_its_place_as_its_length_wavers();
    void spare_slots_leave_room();
    void rewrites_reclaim_memory_data();
    void rewrites_reclaim_memory();

    // FieldValue
    void field_value_describes_data();
    void field_value_describes();
    void member_data();
    void member();
    void equality_agrees_with_json_data();
    void equality_agrees_with_json();
    void identical_means_same_kind_and_value_data();
    void identical_means_same_kind_and_value();

    // Merges that compare before they write
    void merge_writes_only_what_changed_data();
    void merge_writes_only_what_changed();
    void unchanged_containers_stay_where_they_are_data();
    void unchanged_containers_stay_where_they_are();

    // Key tables
    void key_table_numbers_each_name_once();
    void tables_change_the_cost_not_the_contents_data();
    void tables_change_the_cost_not_the_contents();
    void nested_records_keep_their_table();
};

void TestCompactRecord::round_trip_data()
{
    QTest::addColumn<json>("object");

    // The parameter type turns the brace lists below into JSON. A list made up solely of pairs
    // that start with a text becomes an object, which is why arrays are spelled out with
    // json::array.
    const auto row = [](const char* name, json object) { QTest::newRow(name) << object; };
    row("empty", json::object());
    row("null", { { "n", nullptr } });
    row("booleans", { { "t", true }, { "f", false } });
    // Zero and seven are signed here although they are not negative; they must not come back as
    // unsigned.
    row("signed integers",
        { { "min", INT_MIN64 }, { "max", INT_MAX64 }, { "zero", Int(0) }, { "minus one", Int(-1) },
            { "seven", Int(7) } });
    row("unsigned integers",
        { { "zero", Unsigned(0) }, { "one", Unsigned(1) }, { "max", UINT_MAX64 } });
    row("reals",
        { { "zero", 0.0 }, { "negative zero", -0.0 }, { "half", 0.5 }, { "tenth", 0.1 },
            { "max", std::numeric_limits<double>::max() },
            { "lowest", std::numeric_limits<double>::lowest() },
            { "denormal", std::numeric_limits<double>::denorm_min() } });
    // Eight bytes is the longest text that fits in a slot and nine the shortest that needs the
    // arena, so these lengths sit on both sides of the limit.
    row("texts of 0, 1, 7, 8 and 9 bytes",
        { { "t0", "" }, { "t1", "a" }, { "t7", letters(7) }, { "t8", letters(8) },
            { "t9", letters(9) } });
    row("long texts", { { "t64", letters(64) }, { "t1000", letters(1000, 'y') } });
    // Texts made of NUL bytes come back whole only if their length is stored and not found by
    // looking for an end mark.
    row("texts with NUL and non-UTF-8 bytes",
        { { "b8", all_bytes_text(8) }, { "b9", all_bytes_text(9, 200) },
            { "b300", all_bytes_text(300, 1) }, { "nul8", std::string(8, '\0') },
            { "nul20", std::string(20, '\0') } });
    row("empty containers", { { "object", json::object() }, { "array", json::array() } });
    row("nested objects",
        { { "o",
            { { "p", { { "q", Unsigned(1) }, { "s", letters(30) }, { "e", json::object() } } },
                { "r", Int(-2) } } } });
    row("array of mixed kinds",
        { { "a",
            json::array({ nullptr, true, Int(-5), Unsigned(7), 2.5, "x", letters(20), json::array(),
                json::object(), all_bytes_text(12, 3) }) } });
    // No single 64-bit integer type holds both the smallest signed and the largest unsigned value,
    // so each element has to keep its own kind.
    row("array keeps extreme integers",
        { { "a", json::array({ INT_MIN64, Int(-1), UINT_MAX64, Unsigned(0) }) } });
    // 1.0 and 0.0 have whole values but must not come back as integers, and -0.0 must keep its
    // sign.
    row("array keeps reals as reals", { { "a", json::array({ 1.0, -0.0, 0.1, 1e300, 0.0 }) } });
    // The values need more and more bytes, 70000 being past what two can hold, and each must stay
    // signed whatever its width.
    row("array keeps non-negative signed integers signed",
        { { "a", json::array({ Int(0), Int(1), Int(200), Int(70000), INT_MAX64 }) } });
    row("array of objects",
        { { "a",
            json::array({ json { { "x", Unsigned(1) } }, json { { "y", letters(40) } },
                json { { "z", json::array({ Int(-3) }) } } }) } });
    row("nested arrays", { { "a", json::array({ json::array({ json::array({ "deep" }) }) }) } });
    row("empty key", { { "", "value" } });
    row("key with a NUL byte", { { std::string("a\0b", 3), Unsigned(1) } });
    row("keys of 64 and 65 bytes",
        { { letters(64, 'k'), Unsigned(64) }, { long_key(64 + 1), Unsigned(65) } });
    // Seven of these names are 100 bytes long and differ only in the letter they repeat, so
    // finding one takes a comparison of the bytes and not just of the lengths.
    row("named keys with every kind",
        { { long_key(100, '1'), nullptr }, { long_key(100, '2'), true },
            { long_key(100, '3'), Int(-9) }, { long_key(100, '4'), letters(5) },
            { long_key(100, '5'), letters(50) }, { long_key(100, '6'), json::array({ "x" }) },
            { long_key(100, '7'), { { long_key(120, '8'), letters(33) } } },
            { all_bytes_text(70, 9), 1.25 } });
    // Each of the 100 rounds adds two members. The short names hold texts of 0, 3, 6 up to 99
    // bytes or integers from -49 to 48; the long names run from 65 to 164 bytes and hold texts of
    // 0 to 19 bytes.
    json many = json::object();
    for (int i = 0; i < 100; ++i) {
        many["key" + std::to_string(i)]
            = i % 3 == 0 ? json(letters(std::size_t(i), 'v')) : json(Int(i) - 50);
        many[long_key(65 + std::size_t(i), 'w')] = letters(std::size_t(i % 20), 'u');
    }
    row("two hundred members", many);
}

void TestCompactRecord::round_trip()
{
    QFETCH(json, object);

    // The table decides how names are stored, not what is read back, so the same checks run with
    // an empty table and with the test table.
    for (const KeyTable* keys : { &KeyTable::none(), &test_keys() }) {
        const CompactRecord record(object, *keys);
        VERIFY_SAME_JSON(record.to_json(), object);
        QCOMPARE(record.size(), object.size());
        QCOMPARE(record.empty(), object.empty());

        json visited = json::object();
        std::size_t visits = 0;
        record.for_each([&](std::string_view key, const FieldValue& value) {
            visited[std::string(key)] = value.to_json();
            ++visits;
        });
        // Counted apart from `visited`, because a member visited twice would leave the rebuilt
        // object looking right.
        QCOMPARE(visits, object.size());
        VERIFY_SAME_JSON(visited, object);

        for (const auto& [key, value] : object.items()) {
            QVERIFY(record.contains(key));
            const std::optional<FieldValue> found = record.find(key);
            QVERIFY(found.has_value());
            QCOMPARE(found->kind(), kind_of(value));
            VERIFY_SAME_JSON(found->to_json(), value);
            VERIFY_SAME_JSON(record.at(key), value);
        }
        // The last name differs from the "a\0b" row only after the NUL byte, so a lookup that
        // stopped there would wrongly find it.
        for (const std::string& absent :
            { std::string("absent"), long_key(200, 'A'), std::string("a\0c", 3) }) {
            QVERIFY(!record.contains(absent));
            QVERIFY(!record.find(absent).has_value());
            QVERIFY_THROWS_EXCEPTION(std::out_of_range, record.at(absent));
        }

        // Works on a copy to show that erasing absent names, one short and one long, changes
        // nothing.
        CompactRecord erased_absent(record);
        erased_absent.erase("absent");
        erased_absent.erase(long_key(200, 'A'));
        VERIFY_SAME_JSON(erased_absent.to_json(), object);
    }
}

void TestCompactRecord::round_trip_by_set_data()
{
    round_trip_data();
}

// The same values reach the record one at a time, growing it from nothing.
void TestCompactRecord::round_trip_by_set()
{
    QFETCH(json, object);

    // Starts from a default-constructed record, so each new member has to make its own room.
    CompactRecord by_set;
    for (const auto& [key, value] : object.items())
        by_set.set(key, value);
    VERIFY_SAME_JSON(by_set.to_json(), object);

    CompactRecord by_factory;
    for (const auto& [key, value] : object.items())
        by_factory.set(key, factory_view(value));
    VERIFY_SAME_JSON(by_factory.to_json(), object);

    // Merges into a record that already holds an arena text and then erases that text, so the
    // members merged after it must survive the removal.
    CompactRecord by_merge(json { { "before", letters(20) } });
    by_merge.merge(object);
    by_merge.erase("before");
    VERIFY_SAME_JSON(by_merge.to_json(), object);
}

void TestCompactRecord::rejects_what_is_not_an_object_data()
{
    QTest::addColumn<json>("value");
    QTest::newRow("null") << json();
    QTest::newRow("array") << json::array({ json::object() });
    QTest::newRow("number") << json(1);
    // A text that looks like an object is still a text; it is not parsed.
    QTest::newRow("text") << json("{}");
}

void TestCompactRecord::rejects_what_is_not_an_object()
{
    QFETCH(json, value);
    // With parentheses the statement would declare a variable named `value` instead of building a
    // record from it, hence the braces.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, CompactRecord { value });
}

void TestCompactRecord::matches_a_json_model_data()
{
    QTest::addColumn<std::uint32_t>("seed");
    for (const std::uint32_t seed : { 1u, 2u, 3u, 42u, 20240607u })
        QTest::addRow("seed %u", seed) << seed;
}

void TestCompactRecord::matches_a_json_model()
{
    QFETCH(std::uint32_t, seed);
    // Each of the five seeds runs 3000 steps, 15000 operations in all.
    if (const auto failure = run_model(seed, 3000, model_keys()))
        QFAIL(failure->c_str());
}

void TestCompactRecord::set_from_own_member_data()
{
    QTest::addColumn<json>("value");
    QTest::addColumn<json>("previous");  // of the member written; null: absent

    const std::vector<std::pair<const char*, json>> values {
        { "short text", "short" },
        { "text of 9 bytes", letters(9) },
        { "long text", all_bytes_text(40) },
        { "array", json::array({ Int(-1), letters(30), json::array({ UINT_MAX64 }) }) },
        { "nested object",
            { { "x", letters(50) }, { "y", { { "z", json::array({ "w" }) } } },
                { long_key(90), Unsigned(3) } } },
    };
    // The old value decides how much room the written member already has: the 40-byte text fits
    // into the place of the 200-byte one but not into that of the 10-byte one.
    const std::vector<std::pair<const char*, json>> previous {
        { "absent", nullptr },
        { "shorter text", letters(10, 'p') },
        { "longer text", letters(200, 'p') },
        { "number", Int(-4) },
        { "object", { { "old", letters(60, 'o') } } },
    };
    // Five values over five previous states make 25 rows.
    for (const auto& [value_name, value] : values) {
        for (const auto& [previous_name, previous_value] : previous)
            QTest::addRow("%s over %s", value_name, previous_name) << value << previous_value;
    }
}

// The view read from the record points into it; writing the record must not
// read through it after it moved or was freed.
void TestCompactRecord::set_from_own_member()
{
    QFETCH(json, value);
    QFETCH(json, previous);

    json object = { { "a", value }, { "n", Int(1) }, { long_key(70), letters(25) } };
    if (!previous.is_null())
        object["b"] = previous;
    CompactRecord record(object);

    record.set("b", *record.find("a"));
    object["b"] = value;
    VERIFY_SAME_JSON(record.to_json(), object);

    // Source and target are the same member here, so the value must survive even if its old place
    // is given up for the new one.
    record.set("a", *record.find("a"));
    VERIFY_SAME_JSON(record.to_json(), object);

    // Writes over a member with a long name, whose 25-byte text is too short for the larger values
    // and has to make way for them.
    record.set(long_key(70), *record.find("b"));
    object[long_key(70)] = value;
    VERIFY_SAME_JSON(record.to_json(), object);

    record.set(long_key(70), *record.find(long_key(70)));
    VERIFY_SAME_JSON(record.to_json(), object);

    // Adds a name the record has not held yet. Both the 71-byte name and the value need room, so
    // the record may have to grow while the view still points into its old memory.
    record.set(long_key(71), *record.find(long_key(70)));
    object[long_key(71)] = value;
    VERIFY_SAME_JSON(record.to_json(), object);
}

void TestCompactRecord::replace_object_by_its_own_member()
{
    const json inner = { { "x", letters(30) }, { "y", json::array({ Int(-7), "z" }) } };
    CompactRecord record(json { { "o", { { "inner", inner }, { "t", letters(20) } } } });

    // The new value lies inside the object it replaces. If the old object were released before the
    // new one was copied, the view would point at freed memory.
    record.set("o", *record.find("o")->member("inner"));
    VERIFY_SAME_JSON(record.to_json(), json({ { "o", inner } }));

    // The same with a text instead of an object: "o" now holds the former inner object, and its
    // 30-byte "x" takes its place.
    record.set("o", *record.find("o")->member("x"));
    VERIFY_SAME_JSON(record.to_json(), json({ { "o", letters(30) } }));
}

void TestCompactRecord::short_texts_take_no_arena_data()
{
    QTest::addColumn<int>("length");
    for (int length = 0; length <= 12; ++length)
        QTest::addRow("%d bytes", length) << length;
}

void TestCompactRecord::short_texts_take_no_arena()
{
    QFETCH(int, length);

    // An integer needs nothing beyond its slot, so a record with the same key and a number gives
    // the size to measure against.
    const CompactRecord number(json { { "t", Int(1) } });
    const CompactRecord text(json { { "t", all_bytes_text(std::size_t(length)) } });
    // Checks both directions: up to 8 bytes the sizes must be equal, and from 9 bytes on they must
    // differ.
    QCOMPARE(text.allocated_bytes() == number.allocated_bytes(), length <= 8);
}

// The new text is at least 9 bytes and no longer than the old one, so it still needs the arena and
// the old place is large enough. No row gives a reason to allocate.
void TestCompactRecord::long_text_replaced_in_place_data()
{
    QTest::addColumn<int>("old_length");
    QTest::addColumn<int>("new_length");
    QTest::addColumn<bool>("by_merge");
    QTest::newRow("same length") << 40 << 40 << false;
    QTest::newRow("same length, merged") << 40 << 40 << true;
    QTest::newRow("one byte shorter") << 40 << 39 << false;
    QTest::newRow("shortest long text") << 40 << 9 << false;
    QTest::newRow("shortest long text, merged") << 40 << 9 << true;
    QTest::newRow("both shortest") << 9 << 9 << false;
    QTest::newRow("much longer texts") << 1000 << 500 << false;
}

void TestCompactRecord::long_text_replaced_in_place()
{
    QFETCH(int, old_length);
    QFETCH(int, new_length);
    QFETCH(bool, by_merge);

    json object = { { "t", letters(std::size_t(old_length), 'o') }, { "n", Int(3) } };
    CompactRecord record(object);
    const std::size_t before = record.allocated_bytes();

    // The new bytes differ from the old filler even at equal length, so a write that did nothing
    // would be noticed.
    object["t"] = all_bytes_text(std::size_t(new_length), 5);
    if (by_merge)
        record.merge(json { { "t", object["t"] } });
    else
        record.set("t", object["t"]);
    VERIFY_SAME_JSON(record.to_json(), object);
    QCOMPARE(record.allocated_bytes(), before);
}

void TestCompactRecord::text_keeps_its_place_as_its_length_wavers_data()
{
    QTest::addColumn<int>("built_with");
    QTest::addColumn<QList<int>>("lengths");
    QTest::addColumn<bool>("by_merge");
    // Built with 9 bytes, the text already has a place in the arena that is long enough for each
    // length here. It must keep that place even while it is short enough for the slot, or the next
    // 9-byte text would need a new one.
    const QList<int> across_slot = { 8, 9, 8, 9, 0, 9 };
    QTest::newRow("eight and nine bytes in turn") << 9 << across_slot << false;
    QTest::newRow("eight and nine bytes in turn, merged") << 9 << across_slot << true;
    // The first write outgrows the slot, and every later one must fit into the place taken then.
    // After 9 bytes the longest is 13, so the move has to leave at least 4 bytes to spare.
    const QList<int> out_of_slot = { 9, 8, 10, 9, 12, 13, 3 };
    QTest::newRow("outgrows the slot, then wavers") << 8 << out_of_slot << false;
    QTest::newRow("outgrows the slot, then wavers, merged") << 8 << out_of_slot << true;
    // After the first write of 15 bytes the longest text is 19, again 4 more. In the next row it
    // is 501 after 401, which is 100 more, so the spare room has to grow with the text.
    QTest::newRow("grows by a digit, then wavers") << 14 << QList<int> { 15, 14, 19, 16 } << false;
    QTest::newRow("a long text grows by a quarter") << 400 << QList<int> { 401, 501, 420 } << true;
}

// Amounts change length by a digit from update to update, across the
// eight bytes a slot holds too. Each move to the arena's end leaves dead
// bytes and, once the room is gone, a rebuild of the whole block: after the
// first write a text must keep its place while its length wavers.
void TestCompactRecord::text_keeps_its_place_as_its_length_wavers()
{
    QFETCH(int, built_with);
    QFETCH(QList<int>, lengths);
    QFETCH(bool, by_merge);

    json object = { { "t", all_bytes_text(std::size_t(built_with)) }, { "other", letters(42) } };
    CompactRecord record(object);
    // Each call passes a different `first`, so the contents change with every write and not just
    // the length.
    const auto write = [&](int length, unsigned first) {
        object["t"] = all_bytes_text(std::size_t(length), first);
        if (by_merge)
            record.merge(json { { "t", object["t"] } });
        else
            record.set("t", object["t"]);
    };
    // The address of a 42-byte neighbour that is never written. It lies in the arena, so it
    // changes when the record's block is replaced or its contents are shifted.
    const auto block
        = [&] { return static_cast<const void*>(record.find("other")->as_text().data()); };

    write(lengths.front(), 1);  // the record was built without room: it may move once
    // Taken after the first write, which may move the block; from then on address and size must
    // both stay the same.
    const void* settled = block();
    const std::size_t bytes = record.allocated_bytes();
    for (qsizetype i = 1; i < lengths.size(); ++i) {
        write(lengths[i], unsigned(i + 1));
        QCOMPARE(block(), settled);
        QCOMPARE(record.allocated_bytes(), bytes);
    }
    VERIFY_SAME_JSON(record.to_json(), object);
}

void TestCompactRecord::spare_slots_leave_room()
{
    // The last argument asks for three spare slots. All three names are in the test table and all
    // three values fit in a slot, so the sets below need no bytes besides those slots.
    CompactRecord record(json { { "a", letters(20) } }, test_keys(), 3);
    const std::size_t before = record.allocated_bytes();
    record.set("price", FieldValue::integer(1));
    record.set("symbol", FieldValue::boolean(true));
    record.set("x", FieldValue::text("short"));
    QCOMPARE(record.allocated_bytes(), before);
    VERIFY_SAME_JSON(record.to_json(),
        json({ { "a", letters(20) }, { "price", Int(1) }, { "symbol", true }, { "x", "short" } }));
}

void TestCompactRecord::rewrites_reclaim_memory_data()
{
    QTest::addColumn<json>("start");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<bool>("alternate_with_array");
    QTest::addColumn<bool>("erase_between");
    QTest::addColumn<bool>("by_merge");

    // Neighbours of several kinds, with short and long names, which have to come through every
    // rebuild unchanged. None of them is named "t", so the first write adds that member.
    const json others = { { "n", Int(5) }, { "s", "short" }, { "long", letters(30) },
        { "arr", json::array({ 1.5, "x" }) }, { long_key(80), letters(20) },
        { "o", { { "p", letters(25) } } } };
    // The name travels as a QByteArray, which Qt already knows as a metatype, and is turned back
    // into a std::string in the test.
    const QByteArray named = QByteArray::fromStdString(long_key(100, 'K'));
    const json lone = { { "t", letters(9) } };
    QTest::newRow("lone text") << lone << QByteArray("t") << false << false << false;
    QTest::newRow("lone text, merged") << lone << QByteArray("t") << false << false << true;
    QTest::newRow("text among others") << others << QByteArray("t") << false << false << false;
    QTest::newRow("text among others, merged")
        << others << QByteArray("t") << false << false << true;
    QTest::newRow("text under a named key") << others << named << false << false << false;
    QTest::newRow("text and array in turn") << others << QByteArray("t") << true << false << false;
    QTest::newRow("text and array in turn, merged")
        << others << QByteArray("t") << true << false << true;
    QTest::newRow("named key erased and set again") << others << named << false << true << false;
    QTest::newRow("key erased and set again") << others << QByteArray("t") << true << true << false;
}

// Replaced texts leave dead bytes behind; they must be reclaimed, or a token
// whose price changes all day would grow without end.
void TestCompactRecord::rewrites_reclaim_memory()
{
    QFETCH(json, start);
    QFETCH(QByteArray, key);
    QFETCH(bool, alternate_with_array);
    QFETCH(bool, erase_between);
    QFETCH(bool, by_merge);

    constexpr std::size_t LONGEST = 40;
    const auto array_of = [](std::size_t length) {
        return json::array({ letters(length, 'a'), Int(-1) });
    };
    const std::string name = key.toStdString();
    // The same record with the longest value in place, built in one go. Its size is the yardstick
    // for how much the rewritten record may hold.
    json largest = start;
    largest[name] = alternate_with_array ? array_of(LONGEST) : json(letters(LONGEST));
    const std::size_t baseline = CompactRecord(largest).allocated_bytes();

    std::mt19937 rng(7);
    std::uniform_int_distribution<std::size_t> length_of(
        0, LONGEST);  // short ones too: they may keep an arena place
    // A fifth as many under the sanitizers, which slow each rewrite tenfold.
#ifdef MONITOR_SANITIZED_BUILD
    constexpr int REWRITES = 20'000;
#else
    constexpr int REWRITES = 100'000;
#endif
    CompactRecord record(start);
    json value;
    std::size_t most = 0;
    for (int i = 0; i < REWRITES; ++i) {
        const std::size_t length = length_of(rng);
        // When alternating, even rounds write a text and odd rounds an array, so the member keeps
        // changing between two ways of being stored.
        value = alternate_with_array && i % 2 == 1 ? array_of(length)
                                                   : json(all_bytes_text(length, unsigned(i)));
        // In the first round the name is not there yet, so this also erases an absent member once.
        if (erase_between)
            record.erase(name);
        // The merge also writes "n" in each round, so the last value expected there is REWRITES -
        // 1.
        if (by_merge)
            record.merge(json { { name, value }, { "n", Int(i) } });
        else
            record.set(name, value);
        // The peak is taken after every write, since the size at the end could come just after a
        // rebuild and hide earlier growth.
        most = std::max(most, record.allocated_bytes());
    }
    json expected = start;
    expected[name] = value;
    if (by_merge)
        expected["n"] = Int(REWRITES - 1);
    VERIFY_SAME_JSON(record.to_json(), expected);
    // The limit does not depend on the number of rewrites. Lengths average 20 bytes, so 100000
    // texts whose dead bytes were never reclaimed would come to nearly 2 MB, far beyond four times
    // a small record.
    QVERIFY2(most < 4 * baseline,
        qPrintable(QStringLiteral("%1 bytes held at most, %2 for the same record built afresh")
                       .arg(most)
                       .arg(baseline)));
}

void TestCompactRecord::field_value_describes_data()
{
    QTest::addColumn<json>("value");
    QTest::newRow("null") << json();
    QTest::newRow("true") << json(true);
    QTest::newRow("false") << json(false);
    QTest::newRow("negative integer") << json(Int(-3));
    QTest::newRow("smallest integer") << json(INT_MIN64);
    QTest::newRow("zero as signed integer") << json(Int(0));
    QTest::newRow("largest unsigned") << json(UINT_MAX64);
    QTest::newRow("real") << json(2.5);
    QTest::newRow("negative zero") << json(-0.0);
    QTest::newRow("empty text") << json("");
    QTest::newRow("short text") << json("abc");
    QTest::newRow("long text with NUL bytes") << json(all_bytes_text(50));
    QTest::newRow("empty array") << json::array();
    QTest::newRow("array") << json::array({ Int(-1), "x", json::array() });
    QTest::newRow("empty object") << json::object();
    QTest::newRow("object") << json { { "k", Unsigned(1) }, { "l", letters(20) } };
}

// A view of a JSON value and a view of the same value held by a record
// describe it alike, and as nlohmann does.
void TestCompactRecord::field_value_describes()
{
    QFETCH(json, value);

    const CompactRecord record(json { { "v", value } });
    // The view points into `record`, which therefore has to stay alive and unchanged while the
    // loop reads it.
    const std::optional<FieldValue> stored = record.find("v");
    QVERIFY(stored.has_value());
    for (const auto& [source, view] :
        { std::pair { "from JSON", FieldValue(value) }, std::pair { "from a record", *stored } }) {
        const QByteArray where = QByteArray("view ") + source;
        QVERIFY2(view.kind() == kind_of(value), where.constData());
        // type_name() gives the same word for every number kind, so it cannot stand in for the
        // check of kind() above.
        QCOMPARE(QByteArray(view.type_name()), QByteArray(value.type_name()));
        QVERIFY2(view.is_null() == value.is_null(), where.constData());
        QVERIFY2(view.is_boolean() == value.is_boolean(), where.constData());
        QVERIFY2(view.is_number() == value.is_number(), where.constData());
        QVERIFY2(view.is_number_float() == value.is_number_float(), where.constData());
        QVERIFY2(view.is_string() == value.is_string(), where.constData());
        QVERIFY2(view.is_array() == value.is_array(), where.constData());
        QVERIFY2(view.is_object() == value.is_object(), where.constData());
        QVERIFY2(view.is_structured() == value.is_structured(), where.constData());
        // A view reports size 0 for any value that is not an array or object, whereas nlohmann
        // gives 1 for texts, numbers and booleans. The expected value is adjusted for that.
        QCOMPARE(view.size(), value.is_structured() ? value.size() : 0);
        if (value.is_boolean())
            QCOMPARE(view.as_boolean(), value.get<bool>());
        // nlohmann's is_number_integer() is also true for unsigned values, so those are excluded
        // here and read through as_unsigned() below.
        if (value.is_number_integer() && !value.is_number_unsigned())
            QCOMPARE(view.as_integer(), value.get<Int>());
        if (value.is_number_unsigned())
            QCOMPARE(view.as_unsigned(), value.get<Unsigned>());
        // number() gives a double for each number kind. The largest unsigned value rounds up to 2
        // to the power of 64, as nlohmann's conversion does, and comparing bits keeps the sign of
        // -0.0.
        if (value.is_number())
            QCOMPARE(std::bit_cast<Unsigned>(view.number()),
                std::bit_cast<Unsigned>(value.get<double>()));
        if (value.is_string()) {
            QCOMPARE(std::string(view.as_text()), value.get<std::string>());
        }
        VERIFY_SAME_JSON(view.to_json(), value);
    }
}

void TestCompactRecord::member_data()
{
    QTest::addColumn<json>("value");
    QTest::addColumn<QByteArray>("key");
    const json object = { { "price", 1.5 }, { "name", letters(20) }, { "", Int(-1) },
        { long_key(90), { { "inner", true } } } };
    QTest::newRow("object, number") << object << QByteArray("price");
    QTest::newRow("object, long text") << object << QByteArray("name");
    QTest::newRow("object, empty key") << object << QByteArray("");
    QTest::newRow("object, named key") << object << QByteArray::fromStdString(long_key(90));
    QTest::newRow("object, absent key") << object << QByteArray("absent");
    QTest::newRow("empty object") << json::object() << QByteArray("price");
    // The array contains the text "price", but only objects have members, so the lookup must find
    // nothing.
    QTest::newRow("array") << json::array({ "price" }) << QByteArray("price");
    QTest::newRow("text") << json("price") << QByteArray("price");
    QTest::newRow("number") << json(1) << QByteArray("price");
    QTest::newRow("null") << json() << QByteArray("price");
}

void TestCompactRecord::member()
{
    QFETCH(json, value);
    QFETCH(QByteArray, key);

    const std::string name = key.toStdString();
    const bool present = value.is_object() && value.contains(name);
    const CompactRecord record(json { { "v", value } });
    std::vector<std::pair<const char*, FieldValue>> views { { "from JSON", FieldValue(value) },
        { "from a record", *record.find("v") } };
    // Declared outside the block because the third view refers to this record and is still read in
    // the loop below.
    std::optional<CompactRecord> compact;
    if (value.is_object()) {
        compact.emplace(value);
        views.emplace_back("of a record", FieldValue(*compact));
    }
    for (const auto& [source, view] : views) {
        const std::optional<FieldValue> found = view.member(name);
        // Each view must agree on presence for objects and other kinds alike; asking a text or a
        // null for a member gives an empty result rather than an error.
        QVERIFY2(found.has_value() == present, source);
        if (present)
            VERIFY_SAME_JSON(found->to_json(), value.at(name));
    }
}

// The rows give no expected result, since the test takes it from nlohmann's own comparison. The
// names therefore say what is compared and not how it comes out.
void TestCompactRecord::equality_agrees_with_json_data()
{
    QTest::addColumn<json>("left");
    QTest::addColumn<json>("right");

    const auto row
        = [](const char* name, json left, json right) { QTest::newRow(name) << left << right; };
    row("1 and 1u", Int(1), Unsigned(1));
    row("1 and 1.0", Int(1), 1.0);
    row("1u and 1.0", Unsigned(1), 1.0);
    row("1 and 2", Int(1), Int(2));
    // nlohmann converts the unsigned side to signed before comparing, which turns the largest
    // unsigned value into -1, so these two count as equal.
    row("-1 and largest unsigned", Int(-1), UINT_MAX64);
    // The largest unsigned value has no exact double and rounds up to 2 to the power of 64, the
    // real given here, so the two compare equal.
    row("largest unsigned and its real", UINT_MAX64, 18446744073709551616.0);
    row("0.0 and -0.0", 0.0, -0.0);
    // A NaN is not equal to itself, so a shortcut that compares the stored bytes of two reals
    // would give the wrong answer here.
    row("NaN and NaN", NaN, NaN);
    row("text and number", "1", Int(1));
    row("empty text and null", "", nullptr);
    row("null and null", nullptr, nullptr);
    row("false and 0", false, Int(0));
    row("true and true", true, true);
    row("true and false", true, false);
    row("equal short texts", "abc", "abc");
    // The explicit length of 4 keeps the bytes after the NUL, which are the ones that differ.
    row("short texts differing after NUL", std::string("ab\0x", 4), std::string("ab\0y", 4));
    row("text and its prefix", "abc", "ab");
    row("equal long texts", all_bytes_text(300), all_bytes_text(300));
    row("long texts differing in the last byte", letters(40) + "a", letters(40) + "b");
    row("arrays of mixed number kinds", json::array({ Int(1), Int(2) }),
        json::array({ Unsigned(1), 2.0 }));
    row("arrays of different lengths", json::array({ Int(1) }), json::array({ Int(1), Int(2) }));
    row("empty array and empty object", json::array(), json::object());
    row("objects of mixed number kinds", { { "a", Int(1) } }, { { "a", 1.0 } });
    row("objects with different keys", { { "a", Int(1) } }, { { "b", Int(1) } });
    row("objects with arrays", { { "a", json::array({ Int(1), "x" }) } },
        { { "a", json::array({ Unsigned(1), "x" }) } });
    // The right side lists the same name and value as an array of pairs. json::array keeps it from
    // being turned into an object, which would make both sides the same.
    row("object and array", { { "a", Int(1) } }, json::array({ json::array({ "a", Int(1) }) }));
}

// Views of JSON values and views of the same values held in records compare
// as the JSON values do.
void TestCompactRecord::equality_agrees_with_json()
{
    QFETCH(json, left);
    QFETCH(json, right);

    const bool expected = left == right;
    const CompactRecord held(json { { "l", left }, { "r", right } });
    // Two sources on each side, compared in both orders, give eight comparisons for each row, so a
    // mix of a JSON view and a record view is covered too.
    const std::pair<const char*, FieldValue> lefts[]
        = { { "JSON", FieldValue(left) }, { "record", *held.find("l") } };
    const std::pair<const char*, FieldValue> rights[]
        = { { "JSON", FieldValue(right) }, { "record", *held.find("r") } };
    for (const auto& [left_source, left_view] : lefts) {
        for (const auto& [right_source, right_view] : rights) {
            const QByteArray where = QByteArray(left_source) + " == " + right_source;
            QVERIFY2((left_view == right_view) == expected, where.constData());
            QVERIFY2((right_view == left_view) == expected, (where + ", reversed").constData());
        }
    }
}

void TestCompactRecord::identical_means_same_kind_and_value_data()
{
    equality_agrees_with_json_data();
    const auto row
        = [](const char* name, json left, json right) { QTest::newRow(name) << left << right; };
    row("equal nested objects", { { "s", { { "w", "https://a.fun" }, { "t", "" } } } },
        { { "s", { { "t", "" }, { "w", "https://a.fun" } } } });
    row("nested objects differing deep down", { { "s", { { "n", { { "x", Int(1) } } } } } },
        { { "s", { { "n", { { "x", 1.0 } } } } } });
    row("nested object and null", { { "s", { { "w", "" } } } }, { { "s", nullptr } });
    row("equal arrays of objects", json::array({ { { "a", "x" } }, Int(-3) }),
        json::array({ { { "a", "x" } }, Int(-3) }));
    row("arrays of objects differing in a kind", json::array({ { { "a", Int(7) } } }),
        json::array({ { { "a", Unsigned(7) } } }));
    row("-0.0 and -0.0", -0.0, -0.0);
    row("equal texts with a NUL", std::string("a\0b", 3), std::string("a\0b", 3));
}

// Identical exactly when the test's own strict comparison finds no
// difference, whichever side is held in a record.
void TestCompactRecord::identical_means_same_kind_and_value()
{
    QFETCH(json, left);
    QFETCH(json, right);

    const bool expected = !first_difference(left, right).has_value();
    const CompactRecord held(json { { "l", left }, { "r", right } });
    const std::pair<const char*, FieldValue> lefts[]
        = { { "JSON", FieldValue(left) }, { "record", *held.find("l") } };
    const std::pair<const char*, FieldValue> rights[]
        = { { "JSON", FieldValue(right) }, { "record", *held.find("r") } };
    for (const auto& [left_source, left_view] : lefts) {
        for (const auto& [right_source, right_view] : rights) {
            const QByteArray where = QByteArray(left_source) + " vs " + right_source;
            QVERIFY2(identical(left_view, right_view) == expected, where.constData());
            QVERIFY2(
                identical(right_view, left_view) == expected, (where + ", reversed").constData());
        }
    }
}

void TestCompactRecord::merge_writes_only_what_changed_data()
{
    QTest::addColumn<json>("held");
    QTest::addColumn<json>("update");
    QTest::addColumn<QByteArrayList>("changed");

    const json token = { { "price", "0.000012345678" }, { "holders", Unsigned(120) },
        { "progress", 0.5 }, { "exclusive", Int(1) }, { "buy_change", Int(0) },
        { "name", letters(30) }, { "tag", nullptr },
        { "socials", { { "website", "https://a.fun" }, { "twitter", "" } } },
        { "tags", json::array({ "meme", Int(2) }) } };
    const auto row = [&](const char* name, json update, QByteArrayList changed) {
        QTest::newRow(name) << token << update << changed;
    };
    row("the whole record again", token, {});
    row("the price", { { "price", "0.000012345679" } }, { "price" });
    row("an integer for a real of the same value", { { "progress", Int(1) } }, { "progress" });
    row("a real for an integer of the same value", { { "exclusive", 1.0 } }, { "exclusive" });
    row("a signed integer for an unsigned one", { { "holders", Int(120) } }, { "holders" });
    row("-0.0 for 0.0", { { "buy_change", -0.0 } }, { "buy_change" });
    row("true for 1", { { "exclusive", true } }, { "exclusive" });
    row("a number as a text", { { "holders", "120" } }, { "holders" });
    row("null again", { { "tag", nullptr } }, {});
    row("null for a value", { { "progress", nullptr } }, { "progress" });
    row("a key the record lacks", { { "fresh", nullptr } }, { "fresh" });
    row("a long text again", { { "name", letters(30) } }, {});
    row("a long text one byte shorter", { { "name", letters(29) } }, { "name" });
    row("the same nested object", { { "socials", token["socials"] } }, {});
    row("a nested member changed",
        { { "socials", { { "website", "https://a.fun" }, { "twitter", "x" } } } }, { "socials" });
    row("a nested member more",
        { { "socials", { { "website", "https://a.fun" }, { "twitter", "" }, { "tg", "" } } } },
        { "socials" });
    row("a nested member fewer", { { "socials", { { "website", "https://a.fun" } } } },
        { "socials" });
    row("the same array", { { "tags", json::array({ "meme", Int(2) }) } }, {});
    row("an array element of another kind", { { "tags", json::array({ "meme", 2.0 }) } },
        { "tags" });
    row("some changed among unchanged",
        { { "price", "1" }, { "holders", Unsigned(120) }, { "progress", 0.75 },
            { "tag", nullptr } },
        { "price", "progress" });
}

// Each member that differs in kind or value is reported and written; the
// rest stays as it was; the record ends as the plain merge of the two.
void TestCompactRecord::merge_writes_only_what_changed()
{
    QFETCH(json, held);
    QFETCH(json, update);
    QFETCH(QByteArrayList, changed);

    CompactRecord record(held, test_keys());
    QByteArrayList reported;
    record.merge(update, [&](std::string_view name) {
        reported << QByteArray(name.data(), qsizetype(name.size()));
    });
    std::sort(reported.begin(), reported.end());
    std::sort(changed.begin(), changed.end());
    QCOMPARE(reported, changed);

    json expected = held;
    for (const auto& [key, value] : update.items())
        expected[key] = value;
    VERIFY_SAME_JSON(record.to_json(), expected);

    CompactRecord again(held, test_keys());
    QCOMPARE(again.merge(update), !changed.isEmpty());
    QCOMPARE(again.merge(update), false);
    for (const auto& [key, value] : expected.items())
        QVERIFY2(!again.set(key, FieldValue(value)), key.c_str());
}

void TestCompactRecord::unchanged_containers_stay_where_they_are_data()
{
    QTest::addColumn<bool>("by_merge");
    QTest::newRow("set") << false;
    QTest::newRow("merge") << true;
}

// Writing a nested object or an array that is already held makes no new
// copy of it: a view read before stays valid and the record's memory is
// the same.
void TestCompactRecord::unchanged_containers_stay_where_they_are()
{
    QFETCH(bool, by_merge);

    const json object = { { "socials", { { "website", letters(20) }, { "twitter", "" } } },
        { "tags", json::array({ "meme", Int(2) }) }, { "name", letters(40) } };
    CompactRecord record(object, test_keys());
    const CompactRecord* socials = record.find("socials")->compact_object();
    const json* tags = record.find("tags")->json_container();
    const char* name = record.find("name")->as_text().data();
    const std::size_t bytes = record.allocated_bytes();

    if (by_merge) {
        record.merge(object);
    } else {
        for (const auto& [key, value] : object.items())
            record.set(key, FieldValue(value));
    }
    QCOMPARE(record.find("socials")->compact_object(), socials);
    QCOMPARE(record.find("tags")->json_container(), tags);
    QCOMPARE(record.find("name")->as_text().data(), name);
    QCOMPARE(record.allocated_bytes(), bytes);
    VERIFY_SAME_JSON(record.to_json(), object);
}

void TestCompactRecord::key_table_numbers_each_name_once()
{
    // Five entries with "price" twice give four numbers; the empty name counts like the others.
    // The repeated entry must lead to the number that "price" already has.
    const std::string_view names[] = { "price", "symbol", "price", "", "name" };
    const KeyTable table(names);
    QCOMPARE(table.size(), std::size_t(4));
    for (const std::string_view name : names) {
        const auto id = table.find(name);
        QVERIFY(id.has_value());
        QCOMPARE(table.name(*id), name);
    }
    // A lookup must match the whole name: neither a shortened nor a lengthened "price" may be
    // found.
    QVERIFY(!table.find("pric").has_value());
    QVERIFY(!table.find("prices").has_value());
    QVERIFY(!KeyTable::none().find("price").has_value());
}

void TestCompactRecord::tables_change_the_cost_not_the_contents_data()
{
    QTest::addColumn<json>("object");
    QTest::newRow("table keys only") << json { { "price", letters(12) }, { "symbol", "ABC" } };
    QTest::newRow("other keys only") << json { { "b", Int(1) }, { long_key(40), letters(9) } };
    QTest::newRow("both, nested") << json { { "price", 1.5 },
        { "b", { { "y", "w" }, { "z", Int(2) } } }, { "a", json::array({ "x" }) } };
}

// A name the table knows costs a record nothing; any other costs its bytes.
// Either way the record holds the same members, found and written alike.
void TestCompactRecord::tables_change_the_cost_not_the_contents()
{
    QFETCH(json, object);
    CompactRecord numbered(object, test_keys());
    CompactRecord named(object);
    VERIFY_SAME_JSON(numbered.to_json(), object);
    VERIFY_SAME_JSON(named.to_json(), object);
    // The bytes of the names that the test table does not know, each stored with a four-byte
    // length in front. The record on the test table pays for these, the one without a table for
    // all names.
    std::size_t name_bytes = 0;
    for (const auto& [key, value] : object.items()) {
        QVERIFY(numbered.find(key) == named.find(key));
        name_bytes += test_keys().find(key) ? 0 : sizeof(std::uint32_t) + key.size();
    }
    std::size_t all_name_bytes = 0;
    for (const auto& [key, value] : object.items())
        all_name_bytes += sizeof(std::uint32_t) + key.size();
    // The difference is the cost of the known names. In the first row "price" takes 4 + 5 bytes
    // and "symbol" 4 + 6, which makes 19; in the second row no name is known and it is 0. The
    // nested names "y" and "z" are unknown to both tables and cancel out.
    QCOMPARE(named.allocated_bytes() - numbered.allocated_bytes(), all_name_bytes - name_bytes);

    // Runs over the source object and not over the records, because the records are rewritten in
    // the loop. Each member becomes a 30-byte text, so the short ones have to find arena room.
    for (const auto& [key, value] : object.items()) {
        numbered.set(key, FieldValue::text(letters(30)));
        named.set(key, FieldValue::text(letters(30)));
    }
    VERIFY_SAME_JSON(numbered.to_json(), named.to_json());
}

// A nested record copied from a record on another table reads by that table.
void TestCompactRecord::nested_records_keep_their_table()
{
    const json inner = { { "x", letters(20) }, { "b", Int(4) } };
    const CompactRecord source(json { { "inner", inner } }, test_keys());
    CompactRecord target(json { { "other", Int(1) } });
    // "x" is stored by its number in the test table, while `target` was built without that table.
    // The copied object has to bring its own table along, or "x" could not be found by name.
    target.set("copied", *source.find("inner"));
    target.set("parsed", FieldValue(inner));
    QCOMPARE(target.find("copied")->member("x")->as_text(), std::string_view(letters(20)));
    QCOMPARE(target.find("parsed")->member("x")->as_text(), std::string_view(letters(20)));
    VERIFY_SAME_JSON(
        target.to_json(), (json { { "other", Int(1) }, { "copied", inner }, { "parsed", inner } }));
    // Copying the outer record must carry over the table of each nested one, so that both nested
    // objects still read the same.
    const CompactRecord copy(target);
    VERIFY_SAME_JSON(copy.to_json(), target.to_json());
}

// The tests touch neither widgets nor an event loop, so no application object is created.
QTEST_APPLESS_MAIN(TestCompactRecord)
#include "tst_compact_record.moc"
