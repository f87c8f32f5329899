#include "tokens/compact_record.h"

#include "tokens/record_blocks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

namespace monitor {

namespace {

constexpr KeyId NAMED_KEY = 0x8000'0000u;
constexpr std::uint8_t OUT_OF_LINE = 0xff;
constexpr std::size_t INLINE_TEXT_LIMIT = sizeof(std::uint64_t);
constexpr std::size_t MAX_ARENA = NAMED_KEY - 1;  // a name's offset shares the key's bits

// Records of one stream share their keys, so a key sits at the same index in
// nearly all of them: the index where it was last found is tried first. One
// load of a record that is cold in the cache, instead of a chain of them.
static_assert(MAX_INTERNED_KEYS <= 0x10000, "an interned slot's index fits 16 bits");
thread_local std::array<std::uint16_t, MAX_INTERNED_KEYS> last_found_index {};

std::uint64_t span_payload(std::uint32_t offset, std::uint32_t length)
{
    return (std::uint64_t { offset } << 32) | length;
}

std::uint32_t span_offset(std::uint64_t payload)
{
    return static_cast<std::uint32_t>(payload >> 32);
}

std::uint32_t span_length(std::uint64_t payload)
{
    return static_cast<std::uint32_t>(payload);
}

template <typename Number>
std::uint64_t bits_of(Number number)
{
    static_assert(sizeof(Number) == sizeof(std::uint64_t));
    std::uint64_t bits = 0;
    std::memcpy(&bits, &number, sizeof bits);
    return bits;
}

template <typename Number>
Number number_of(std::uint64_t bits)
{
    Number number {};
    std::memcpy(&number, &bits, sizeof number);
    return number;
}

template <typename Owned>
Owned* owned(std::uint64_t payload)
{
    return reinterpret_cast<Owned*>(static_cast<std::uintptr_t>(payload));
}

template <typename Owned>
std::uint64_t payload_of(Owned* pointer)
{
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

std::size_t arena_bytes_of(const FieldValue& value)
{
    if (!value.is_string())
        return 0;
    const std::size_t length = value.as_text().size();
    return length > INLINE_TEXT_LIMIT ? length : 0;
}

std::size_t arena_bytes_of(const nlohmann::json& value)
{
    if (!value.is_string())
        return 0;
    const std::size_t length = value.get_ref<const std::string&>().size();
    return length > INLINE_TEXT_LIMIT ? length : 0;
}

}  // namespace

bool CompactRecord::Slot::spans_arena() const
{
    return kind == FieldKind::text && inline_length == OUT_OF_LINE;
}

// A text that outgrows its place (a slot or an arena span) moves to the
// arena's end with a spare quarter, at least four bytes, to grow into:
// prices and amounts change length by a digit or two from update to update,
// and every move leaves dead bytes behind that only a rebuild of the whole
// block clears.
std::uint16_t CompactRecord::Slot::spare_when_outgrown(std::size_t length) const
{
    if (kind != FieldKind::text)
        return 0;
    return static_cast<std::uint16_t>(std::clamp<std::size_t>(length / 4, 4, 0xffff));
}

bool CompactRecord::Slot::owns_pointer() const
{
    return kind == FieldKind::object || kind == FieldKind::array;
}

std::uint32_t CompactRecord::Slot::held_bytes() const
{
    return spans_arena() ? span_length(payload) + spare : 0;
}

CompactRecord::CompactRecord(
    const nlohmann::json& object, std::size_t spare_slots, std::size_t spare_bytes)
{
    if (!object.is_object())
        throw std::invalid_argument(
            std::string("a record is an object, not ") + object.type_name());
    // One walk of the object's tree: sizing the block and filling it read
    // the flat list.
    const NumberedMembers numbered(object);
    const auto members = numbered.members();
    std::size_t text_bytes = 0;
    for (const NumberedMember& member : members)
        text_bytes += arena_bytes_of(*member.value);
    rebuild(static_cast<std::uint32_t>(members.size() + spare_slots), text_bytes + spare_bytes);
    // The members' keys are distinct, so each is appended without a search;
    // one pass of insertion sort then orders the slots, which the shared
    // numbering mostly hands over in order already.
    for (const auto& [id, key, json_value] : members) {
        const bool has_id = id != NO_KEY;
        if (!has_id)  // a name of its own: room for it and for the texts still to come
            reserve(1, sizeof(std::uint32_t) + key->size() + text_bytes);
        const FieldValue value(*json_value);
        text_bytes -= arena_bytes_of(value);
        Slot& slot = slots_[count_];
        slot = Slot {};
        slot.key = has_id ? id : NAMED_KEY | span_offset(append_name(*key));
        named_count_ += has_id ? 0 : 1;
        ++count_;
        slots_[count_ - 1] = filled(slots_[count_ - 1], value);
    }
    for (std::uint32_t i = 1; i < count_; ++i) {
        const Slot moving = slots_[i];
        std::uint32_t j = i;
        for (; j > 0 && slots_[j - 1].key > moving.key; --j)
            slots_[j] = slots_[j - 1];
        slots_[j] = moving;
    }
}

CompactRecord::CompactRecord(const CompactRecord& other)
{
    if (other.slots_ == nullptr)
        return;
    const std::size_t bytes = other.block_bytes();
    slots_ = static_cast<Slot*>(allocate_record_block(bytes));
    std::memcpy(static_cast<void*>(slots_), other.slots_, bytes);
    capacity_ = other.capacity_;
    arena_capacity_ = other.arena_capacity_;
    arena_used_ = other.arena_used_;
    arena_garbage_ = other.arena_garbage_;
    named_count_ = other.named_count_;
    // Containers are owned: each needs its own copy. Until a slot's copy
    // exists it holds null, so a failure part way frees only what is ours.
    for (std::uint32_t i = 0; i < other.count_; ++i) {
        if (slots_[i].owns_pointer())
            slots_[i].kind = FieldKind::null;
    }
    count_ = other.count_;
    for (std::uint32_t i = 0; i < count_; ++i) {
        const Slot& source = other.slots_[i];
        if (source.kind == FieldKind::object)
            slots_[i].payload
                = payload_of(new CompactRecord(*owned<CompactRecord>(source.payload)));
        else if (source.kind == FieldKind::array)
            slots_[i].payload
                = payload_of(new nlohmann::json(*owned<nlohmann::json>(source.payload)));
        slots_[i].kind = source.kind;
    }
}

CompactRecord::CompactRecord(CompactRecord&& other) noexcept
    : slots_(std::exchange(other.slots_, nullptr))
    , count_(std::exchange(other.count_, 0))
    , capacity_(std::exchange(other.capacity_, 0))
    , named_count_(std::exchange(other.named_count_, 0))
    , arena_capacity_(std::exchange(other.arena_capacity_, 0))
    , arena_used_(std::exchange(other.arena_used_, 0))
    , arena_garbage_(std::exchange(other.arena_garbage_, 0))
{
}

CompactRecord& CompactRecord::operator=(CompactRecord other) noexcept
{
    std::swap(slots_, other.slots_);
    std::swap(count_, other.count_);
    std::swap(capacity_, other.capacity_);
    std::swap(named_count_, other.named_count_);
    std::swap(arena_capacity_, other.arena_capacity_);
    std::swap(arena_used_, other.arena_used_);
    std::swap(arena_garbage_, other.arena_garbage_);
    return *this;
}

CompactRecord::~CompactRecord()
{
    for (std::uint32_t i = 0; i < count_; ++i)
        release(slots_[i]);
    free_record_block(slots_, block_bytes());
}

std::optional<FieldValue> CompactRecord::find(std::string_view key) const
{
    const std::uint32_t index = index_of(key);
    if (index == count_)
        return std::nullopt;
    return value_of(slots_[index]);
}

std::optional<FieldValue> CompactRecord::find(const RecordKey& key) const
{
    const std::uint32_t index = index_of(key);
    if (index == count_)
        return std::nullopt;
    return value_of(slots_[index]);
}

nlohmann::json CompactRecord::at(std::string_view key) const
{
    const auto value = find(key);
    if (!value)
        throw std::out_of_range("key '" + std::string(key) + "' not found");
    return value->to_json();
}

void CompactRecord::set(std::string_view key, const FieldValue& value)
{
    put(key, intern_key(key), value);
}

void CompactRecord::set(const RecordKey& key, const FieldValue& value)
{
    if (!key.id() || !overwrite_scalar(*key.id(), value))
        put(key.name(), key.id(), value);
}

// A number, boolean or short text over a value that owns nothing, as the
// store's annotations are on every update: written in place without the
// general path's checks. False, with nothing changed, for anything else.
bool CompactRecord::overwrite_scalar(KeyId id, const FieldValue& value)
{
    switch (value.kind()) {
    case FieldKind::boolean:
    case FieldKind::integer:
    case FieldKind::unsigned_integer:
    case FieldKind::real:
        break;
    case FieldKind::text:
        if (value.as_text().size() > INLINE_TEXT_LIMIT)
            return false;
        break;
    default:
        return false;
    }
    const std::uint32_t index = index_of(id);
    if (index == count_ || slots_[index].owns_pointer())
        return false;
    Slot& slot = slots_[index];
    // Takes no new arena bytes for these kinds: a short text goes into the
    // slot or into the old text's place.
    const Slot fresh = filled(slot, value);
    arena_garbage_ += slot.held_bytes() - fresh.held_bytes();
    slot = fresh;
    return true;
}

void CompactRecord::put(std::string_view key, std::optional<KeyId> id, const FieldValue& value)
{
    // A text of this record's own may move with the slots or the arena: it
    // is copied out first. Anything else it could be read from (a nested
    // record, an array) stays put until the old value is released, which
    // happens only once the new one is written.
    std::string kept;
    FieldValue source = value;
    if (value.is_string() && in_own_block(value.as_text().data())) {
        kept = value.as_text();
        source = FieldValue::text(kept);
    }
    const std::size_t text_bytes = arena_bytes_of(source);
    std::uint32_t index = id ? index_of(*id) : index_of_named(key);
    if (index == count_) {
        reserve(1, text_bytes + (id ? 0 : sizeof(std::uint32_t) + key.size()));
        index = insert_slot(key, id);
    } else if (text_bytes > 0 && !fits_in_place(slots_[index], text_bytes)) {
        reserve(0, text_bytes + slots_[index].spare_when_outgrown(text_bytes));
    }
    Slot& slot = slots_[index];
    const Slot fresh = filled(slot, source);
    release(slot);
    if (fresh.spans_arena() && slot.spans_arena()
        && span_offset(fresh.payload) == span_offset(slot.payload))
        arena_garbage_ -= fresh.held_bytes();  // the old place was taken over
    slot = fresh;
}

void CompactRecord::erase(std::string_view key)
{
    const std::uint32_t index = index_of(key);
    if (index == count_)
        return;
    Slot& slot = slots_[index];
    release(slot);
    if (slot.key & NAMED_KEY) {
        arena_garbage_ += static_cast<std::uint32_t>(sizeof(std::uint32_t) + key_of(slot).size());
        --named_count_;
    }
    std::memmove(static_cast<void*>(slots_ + index), slots_ + index + 1,
        (count_ - index - 1) * sizeof(Slot));
    --count_;
}

void CompactRecord::merge(const nlohmann::json& update)
{
    merge(NumberedMembers(update));
}

void CompactRecord::merge(const NumberedMembers& update)
{
    for (const auto& [id, name, value] : update.members()) {
        if (id == NO_KEY)
            put(*name, std::nullopt, *value);
        else if (!overwrite(id, *value))
            put(*name, id, *value);
    }
}

// The common write of an update, a number or a text over the number or
// text a key already holds, done in place without the general path's
// checks. False, with nothing changed, for anything else: an absent key, a
// container on either side, or a text that needs more room.
bool CompactRecord::overwrite(KeyId id, const nlohmann::json& value)
{
    using Type = nlohmann::json::value_t;
    const std::uint32_t index = index_of(id);
    if (index == count_ || slots_[index].owns_pointer())
        return false;
    Slot& slot = slots_[index];
    Slot fresh {};
    fresh.key = slot.key;
    switch (value.type()) {
    case Type::number_integer:
        fresh.kind = FieldKind::integer;
        fresh.payload = bits_of(value.get_ref<const nlohmann::json::number_integer_t&>());
        break;
    case Type::number_unsigned:
        fresh.kind = FieldKind::unsigned_integer;
        fresh.payload = value.get_ref<const nlohmann::json::number_unsigned_t&>();
        break;
    case Type::number_float:
        fresh.kind = FieldKind::real;
        fresh.payload = bits_of(value.get_ref<const nlohmann::json::number_float_t&>());
        break;
    case Type::string: {
        // The update's text is its own, never this record's bytes.
        const std::string& text = value.get_ref<const std::string&>();
        if (text.size() > INLINE_TEXT_LIMIT && !fits_in_place(slot, text.size()))
            return false;
        fresh.kind = FieldKind::text;
        fill_text(fresh, slot, text);
        break;
    }
    default:
        return false;
    }
    arena_garbage_ += slot.held_bytes() - fresh.held_bytes();
    slot = fresh;
    return true;
}

nlohmann::json CompactRecord::to_json() const
{
    nlohmann::json object = nlohmann::json::object();
    for_each([&](std::string_view key, const FieldValue& value) {
        object.emplace(std::string(key), value.to_json());
    });
    return object;
}

void CompactRecord::prefetch_half(int half) const
{
    constexpr std::size_t CACHE_LINE = 64;
    const char* const start = reinterpret_cast<const char*>(slots_);
    const std::size_t lines
        = (capacity_ * sizeof(Slot) + arena_used_ + CACHE_LINE - 1) / CACHE_LINE;
    const std::size_t first = half == 0 ? 0 : lines / 2;
    const std::size_t end = half == 0 ? lines / 2 : lines;
    for (std::size_t line = first; line < end; ++line)
        __builtin_prefetch(start + line * CACHE_LINE);
}

std::size_t CompactRecord::allocated_bytes() const
{
    std::size_t bytes = block_bytes();
    for (std::uint32_t i = 0; i < count_; ++i) {
        if (slots_[i].kind == FieldKind::object)
            bytes += sizeof(CompactRecord)
                + owned<CompactRecord>(slots_[i].payload)->allocated_bytes();
        else if (slots_[i].kind == FieldKind::array)
            bytes += sizeof(nlohmann::json);  // and what the array holds, not counted here
    }
    return bytes;
}

std::string_view CompactRecord::key_of(const Slot& slot) const
{
    if (!(slot.key & NAMED_KEY))
        return key_name(slot.key);
    const char* name = arena() + (slot.key & ~NAMED_KEY);
    std::uint32_t length = 0;
    std::memcpy(&length, name, sizeof length);
    return { name + sizeof length, length };
}

FieldValue CompactRecord::value_of(const Slot& slot) const
{
    switch (slot.kind) {
    case FieldKind::boolean:
        return FieldValue::boolean(slot.payload != 0);
    case FieldKind::integer:
        return FieldValue::integer(number_of<std::int64_t>(slot.payload));
    case FieldKind::unsigned_integer:
        return FieldValue::unsigned_integer(slot.payload);
    case FieldKind::real:
        return FieldValue::real(number_of<double>(slot.payload));
    case FieldKind::text:
        if (slot.inline_length != OUT_OF_LINE)
            return FieldValue::text(
                { reinterpret_cast<const char*>(&slot.payload), slot.inline_length });
        return FieldValue::text({ arena() + span_offset(slot.payload), span_length(slot.payload) });
    case FieldKind::array:
        return FieldValue(*owned<const nlohmann::json>(slot.payload));
    case FieldKind::object:
        return FieldValue(*owned<const CompactRecord>(slot.payload));
    default:
        return FieldValue();
    }
}

// The slot's index, or count_ when absent. Interned keys are found by binary
// search; a name outside the table can only be among the named slots.
std::uint32_t CompactRecord::index_of(std::string_view key) const
{
    const std::optional<KeyId> id = find_key_id(key);
    return id ? index_of(*id) : index_of_named(key);
}

std::uint32_t CompactRecord::index_of(const RecordKey& key) const
{
    return key.id() ? index_of(*key.id()) : index_of_named(key.name());
}

std::uint32_t CompactRecord::index_of(KeyId id) const
{
    const std::uint16_t hint = last_found_index[id];
    if (hint < count_ - named_count_ && slots_[hint].key == id)
        return hint;
    return index_by_search(id);
}

std::uint32_t CompactRecord::index_by_search(KeyId id) const
{
    const Slot* const hit = lower_bound(id);
    if (hit == slots_ + (count_ - named_count_) || hit->key != id)
        return count_;
    last_found_index[id] = static_cast<std::uint16_t>(hit - slots_);
    return last_found_index[id];
}

std::uint32_t CompactRecord::index_of_named(std::string_view key) const
{
    for (std::uint32_t i = count_ - named_count_; i < count_; ++i) {
        if (key_of(slots_[i]) == key)
            return i;
    }
    return count_;
}

// The first interned slot whose key is not below `id`. Branch-free: the
// store looks up some thirty keys per update, and a mispredicted branch at
// each halving costs more than the comparisons.
CompactRecord::Slot* CompactRecord::lower_bound(KeyId id) const
{
    Slot* first = slots_;
    std::uint32_t length = count_ - named_count_;
    while (length > 1) {
        const std::uint32_t half = length / 2;
        first = first[half - 1].key < id ? first + half : first;
        length -= half;
    }
    return first + (length == 1 && first->key < id ? 1 : 0);
}

// A new slot for an absent key; the caller has reserved the room.
std::uint32_t CompactRecord::insert_slot(std::string_view key, std::optional<KeyId> id)
{
    Slot slot {};
    std::uint32_t index = count_;
    if (id) {
        slot.key = *id;
        index = static_cast<std::uint32_t>(lower_bound(*id) - slots_);
        std::memmove(static_cast<void*>(slots_ + index + 1), slots_ + index,
            (count_ - index) * sizeof(Slot));
    } else {
        slot.key = NAMED_KEY | span_offset(append_name(key));
        ++named_count_;
    }
    slots_[index] = slot;
    ++count_;
    return index;
}

// The slot `value` makes in place of `slot`, same key. A long text goes into
// the old value's bytes when they are large enough, else at the arena's end,
// for which the caller has reserved the room; a container is copied.
CompactRecord::Slot CompactRecord::filled(const Slot& slot, const FieldValue& value)
{
    Slot fresh {};
    fresh.key = slot.key;
    fresh.kind = value.kind();
    switch (value.kind()) {
    case FieldKind::boolean:
        fresh.payload = value.as_boolean() ? 1 : 0;
        break;
    case FieldKind::integer:
        fresh.payload = bits_of(value.as_integer());
        break;
    case FieldKind::unsigned_integer:
        fresh.payload = value.as_unsigned();
        break;
    case FieldKind::real:
        fresh.payload = bits_of(value.as_real());
        break;
    case FieldKind::text:
        fill_text(fresh, slot, value.as_text());
        break;
    case FieldKind::array:
        fresh.payload = payload_of(new nlohmann::json(value.to_json()));
        break;
    case FieldKind::object:
        fresh.payload
            = payload_of(value.compact_object() ? new CompactRecord(*value.compact_object())
                                                : new CompactRecord(*value.json_container()));
        break;
    default:
        break;
    }
    return fresh;
}

void CompactRecord::fill_text(Slot& fresh, const Slot& old, std::string_view text)
{
    if (fits_in_place(old, text.size())) {
        // A price that changes keeps its place instead of growing the arena,
        // even when it is short enough for the slot: amounts go back and
        // forth across that length. A shorter text leaves the rest of the
        // place spare, up to what a slot can count, for the next longer one.
        fresh.inline_length = OUT_OF_LINE;
        std::memmove(arena() + span_offset(old.payload), text.data(), text.size());
        fresh.payload
            = span_payload(span_offset(old.payload), static_cast<std::uint32_t>(text.size()));
        fresh.spare = static_cast<std::uint16_t>(
            std::min<std::size_t>(old.held_bytes() - text.size(), 0xffff));
        return;
    }
    if (text.size() <= INLINE_TEXT_LIMIT) {
        fresh.inline_length = static_cast<std::uint8_t>(text.size());
        std::memcpy(&fresh.payload, text.data(), text.size());
        return;
    }
    fresh.inline_length = OUT_OF_LINE;
    fresh.spare = old.spare_when_outgrown(text.size());
    fresh.payload = append_text(text, fresh.spare);
}

// Frees what a slot owns and counts its arena bytes as dead.
void CompactRecord::release(Slot& slot)
{
    if (slot.kind == FieldKind::object)
        delete owned<CompactRecord>(slot.payload);
    else if (slot.kind == FieldKind::array)
        delete owned<nlohmann::json>(slot.payload);
    else if (slot.spans_arena())
        arena_garbage_ += slot.held_bytes();
}

bool CompactRecord::in_own_block(const char* byte) const
{
    return byte >= reinterpret_cast<const char*>(slots_) && byte < arena() + arena_capacity_;
}

bool CompactRecord::fits_in_place(const Slot& slot, std::size_t text_bytes) const
{
    return slot.held_bytes() >= text_bytes;
}

std::uint64_t CompactRecord::append_name(std::string_view name)
{
    const auto length = static_cast<std::uint32_t>(name.size());
    const std::uint32_t offset = arena_used_;
    std::memcpy(arena() + offset, &length, sizeof length);
    std::memcpy(arena() + offset + sizeof length, name.data(), name.size());
    arena_used_ += static_cast<std::uint32_t>(sizeof length + name.size());
    return span_payload(offset, length);
}

// Appends a text and its spare bytes to the arena; the caller has reserved
// the room.
std::uint64_t CompactRecord::append_text(std::string_view text, std::uint16_t spare)
{
    const std::uint32_t offset = arena_used_;
    std::memcpy(arena() + offset, text.data(), text.size());
    arena_used_ += static_cast<std::uint32_t>(text.size()) + spare;
    return span_payload(offset, static_cast<std::uint32_t>(text.size()));
}

void CompactRecord::reserve(std::uint32_t slots, std::size_t arena_bytes)
{
    const bool slots_short = count_ + slots > capacity_;
    const bool arena_short = arena_used_ + arena_bytes > arena_capacity_;
    if (!slots_short && !arena_short)
        return;
    const std::uint32_t slot_capacity
        = slots_short ? count_ + std::max<std::uint32_t>(slots, count_ / 8 + 1) : capacity_;
    const std::size_t live = arena_used_ - arena_garbage_ + arena_bytes;
    const std::size_t arena_capacity = arena_short ? live + live / 4 : arena_capacity_;
    rebuild(slot_capacity, std::max(arena_capacity, live));
}

// Moves everything into a new block of the given size, leaving the dead
// bytes of replaced texts behind.
void CompactRecord::rebuild(std::uint32_t slot_capacity, std::size_t arena_capacity)
{
    if (arena_capacity > MAX_ARENA)
        throw std::length_error("a record of 2 GiB or more");
    auto* block
        = static_cast<Slot*>(allocate_record_block(slot_capacity * sizeof(Slot) + arena_capacity));
    if (count_ > 0)
        std::memcpy(static_cast<void*>(block), slots_, count_ * sizeof(Slot));
    char* const target = reinterpret_cast<char*>(block + slot_capacity);
    std::uint32_t used = 0;
    const auto move_bytes = [&](const char* bytes, std::size_t length, std::size_t held) {
        std::memcpy(target + used, bytes, length);
        const std::uint32_t offset = used;
        used += static_cast<std::uint32_t>(held);
        return offset;
    };
    for (std::uint32_t i = 0; i < count_; ++i) {
        Slot& slot = block[i];
        if (slot.key & NAMED_KEY) {
            const std::string_view name = key_of(slots_[i]);
            const std::size_t bytes = name.size() + sizeof(std::uint32_t);
            slot.key = NAMED_KEY | move_bytes(name.data() - sizeof(std::uint32_t), bytes, bytes);
        }
        if (slot.spans_arena()) {
            // A text keeps its spare: it grew before and may again.
            const std::uint32_t length = span_length(slot.payload);
            slot.payload = span_payload(
                move_bytes(arena() + span_offset(slot.payload), length, slot.held_bytes()), length);
        }
    }
    free_record_block(slots_, block_bytes());
    slots_ = block;
    capacity_ = slot_capacity;
    arena_capacity_ = static_cast<std::uint32_t>(arena_capacity);
    arena_used_ = used;
    arena_garbage_ = 0;
}

}  // namespace monitor
