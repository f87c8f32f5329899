#include "record/compact_record.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

namespace monitor {

namespace {

constexpr std::uint32_t NAMED_KEY = 0x8000'0000u;
constexpr std::uint8_t OUT_OF_LINE = 0xff;
constexpr std::size_t INLINE_TEXT_LIMIT = sizeof(std::uint64_t);
constexpr std::size_t NAME_HEADER = sizeof(std::uint32_t);  // a kept name's length
constexpr std::size_t MAX_ARENA = NAMED_KEY - 1;  // a name's offset shares the key's bits
static_assert(KeyTable::MAX_KEYS <= NAMED_KEY);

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

// The arena bytes a text needs; none for anything that fits in a slot.
std::size_t arena_bytes_of(const FieldValue& value)
{
    if (!value.is_string())
        return 0;
    const std::size_t length = value.as_text().size();
    return length > INLINE_TEXT_LIMIT ? length : 0;
}

}  // namespace

bool CompactRecord::Slot::spans_arena() const
{
    return kind == FieldKind::text && inline_length == OUT_OF_LINE;
}

bool CompactRecord::Slot::owns_pointer() const
{
    return kind == FieldKind::object || kind == FieldKind::array;
}

std::uint32_t CompactRecord::Slot::held_bytes() const
{
    return spans_arena() ? span_length(payload) + spare : 0;
}

namespace {

// A text that outgrows the text before it moves to the arena's end with a
// spare quarter, at least four bytes, to grow into: prices and amounts change
// length by a digit or two from update to update, and every move leaves dead
// bytes behind until the next rebuild. A first text gets no spare.
template <typename Slot>
std::uint16_t spare_when_outgrown(const Slot& old, std::size_t length)
{
    if (old.kind != FieldKind::text)
        return 0;
    return static_cast<std::uint16_t>(std::clamp<std::size_t>(length / 4, 4, 0xffff));
}

}  // namespace

CompactRecord::CompactRecord(const nlohmann::json& object, const KeyTable& keys,
    std::size_t spare_slots, std::size_t spare_bytes)
    : keys_(&keys)
{
    if (!object.is_object())
        throw std::invalid_argument(
            std::string("a record is an object, not ") + object.type_name());
    const auto& members = object.get_ref<const nlohmann::json::object_t&>();
    std::size_t bytes = spare_bytes;
    for (const auto& [name, value] : members) {
        bytes += arena_bytes_of(FieldValue(value));
        if (!keys.find(name))
            bytes += NAME_HEADER + name.size();
    }
    rebuild(static_cast<std::uint32_t>(members.size() + spare_slots), bytes);
    for (const auto& [name, value] : members)
        set(name, FieldValue(value));
}

CompactRecord::CompactRecord(const CompactRecord& other)
    : keys_(other.keys_)
{
    if (other.slots_ == nullptr)
        return;
    const std::size_t bytes = other.block_bytes();
    slots_ = static_cast<Slot*>(::operator new(bytes));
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
    : keys_(other.keys_)
    , slots_(std::exchange(other.slots_, nullptr))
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
    std::swap(keys_, other.keys_);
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
    ::operator delete(slots_);
}

std::optional<FieldValue> CompactRecord::find(std::string_view key) const
{
    const std::uint32_t index = index_of(key, keys_->find(key));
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

bool CompactRecord::set(std::string_view key, const FieldValue& value)
{
    const std::optional<KeyId> id = keys_->find(key);
    std::uint32_t index = index_of(key, id);
    if (index != count_ && identical(value_of(slots_[index]), value))
        return false;
    // A key or text read from this record may move when the block grows:
    // both are copied out first. A nested record or array it could come from
    // stays put until the old value is released, after the new one is made.
    std::string kept_key;
    if (in_own_block(key.data()))
        key = kept_key = key;
    std::string kept_text;
    FieldValue source = value;
    if (value.is_string() && in_own_block(value.as_text().data())) {
        kept_text = value.as_text();
        source = FieldValue::text(kept_text);
    }
    const std::size_t text_bytes = arena_bytes_of(source);
    if (index == count_) {
        reserve(1, text_bytes + (id ? 0 : NAME_HEADER + key.size()));
        index = insert_slot(key, id);
    } else if (text_bytes > slots_[index].held_bytes()) {
        reserve(0, text_bytes + spare_when_outgrown(slots_[index], text_bytes));
    }
    write(slots_[index], source);
    return true;
}

void CompactRecord::erase(std::string_view key)
{
    const std::uint32_t index = index_of(key, keys_->find(key));
    if (index == count_)
        return;
    Slot& slot = slots_[index];
    release(slot);
    if (slot.key & NAMED_KEY) {
        arena_garbage_ += static_cast<std::uint32_t>(NAME_HEADER + key_of(slot).size());
        --named_count_;
    }
    std::memmove(static_cast<void*>(slots_ + index), slots_ + index + 1,
        (count_ - index - 1) * sizeof(Slot));
    --count_;
}

const nlohmann::json::object_t& CompactRecord::members_of(const nlohmann::json& update)
{
    if (!update.is_object())
        throw std::invalid_argument(
            std::string("a record merges an object, not ") + update.type_name());
    return update.get_ref<const nlohmann::json::object_t&>();
}

bool CompactRecord::merge(const nlohmann::json& update)
{
    bool changed = false;
    merge(update, [&](std::string_view) { changed = true; });
    return changed;
}

nlohmann::json CompactRecord::to_json() const
{
    nlohmann::json object = nlohmann::json::object();
    for_each([&](std::string_view key, const FieldValue& value) {
        object.emplace(std::string(key), value.to_json());
    });
    return object;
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
        return keys_->name(slot.key);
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

// Slots of table keys come first, sorted by number, found by binary search;
// a name outside the table can only be among the named slots behind them.
std::uint32_t CompactRecord::index_of(std::string_view key, std::optional<KeyId> id) const
{
    if (id) {
        const Slot* const hit = lower_bound(*id);
        const bool found = hit != slots_ + (count_ - named_count_) && hit->key == *id;
        return found ? static_cast<std::uint32_t>(hit - slots_) : count_;
    }
    for (std::uint32_t i = count_ - named_count_; i < count_; ++i) {
        if (key_of(slots_[i]) == key)
            return i;
    }
    return count_;
}

// The first numbered slot whose key is not below `id`.
CompactRecord::Slot* CompactRecord::lower_bound(KeyId id) const
{
    return std::lower_bound(slots_, slots_ + (count_ - named_count_), id,
        [](const Slot& slot, KeyId wanted) { return slot.key < wanted; });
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
        slot.key = NAMED_KEY | append_name(key);
        ++named_count_;
    }
    slots_[index] = slot;
    ++count_;
    return index;
}

// Puts `value` in place of what `slot` holds; the caller has reserved the
// arena bytes a long text needs. A container is copied before the old value
// is released, as it may be part of it.
void CompactRecord::write(Slot& slot, const FieldValue& value)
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
        fresh.payload = payload_of(value.compact_object()
                ? new CompactRecord(*value.compact_object())
                : new CompactRecord(*value.json_container(), *keys_));
        break;
    default:
        break;
    }
    release(slot);
    if (fresh.spans_arena() && slot.spans_arena()
        && span_offset(fresh.payload) == span_offset(slot.payload))
        arena_garbage_ -= fresh.held_bytes();  // the old place was taken over
    slot = fresh;
}

void CompactRecord::fill_text(Slot& fresh, const Slot& old, std::string_view text)
{
    if (old.held_bytes() >= text.size()) {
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
    fresh.spare = spare_when_outgrown(old, text.size());
    fresh.payload
        = span_payload(append_text(text, fresh.spare), static_cast<std::uint32_t>(text.size()));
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
    const auto* const start = reinterpret_cast<const char*>(slots_);
    return slots_ != nullptr && byte >= start && byte < start + block_bytes();
}

std::uint32_t CompactRecord::append_name(std::string_view name)
{
    const auto length = static_cast<std::uint32_t>(name.size());
    const std::uint32_t offset = arena_used_;
    std::memcpy(arena() + offset, &length, sizeof length);
    std::memcpy(arena() + offset + sizeof length, name.data(), name.size());
    arena_used_ += static_cast<std::uint32_t>(sizeof length + name.size());
    return offset;
}

// Appends a text and its spare bytes to the arena; the caller has reserved
// the room.
std::uint32_t CompactRecord::append_text(std::string_view text, std::uint16_t spare)
{
    const std::uint32_t offset = arena_used_;
    std::memcpy(arena() + offset, text.data(), text.size());
    arena_used_ += static_cast<std::uint32_t>(text.size()) + spare;
    return offset;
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
    const std::size_t bytes = slot_capacity * sizeof(Slot) + arena_capacity;
    auto* block = bytes > 0 ? static_cast<Slot*>(::operator new(bytes)) : nullptr;
    if (count_ > 0)
        std::memcpy(static_cast<void*>(block), slots_, count_ * sizeof(Slot));
    char* const target = reinterpret_cast<char*>(block + slot_capacity);
    std::uint32_t used = 0;
    const auto move_bytes = [&](const char* from, std::size_t length, std::size_t held) {
        std::memcpy(target + used, from, length);
        const std::uint32_t offset = used;
        used += static_cast<std::uint32_t>(held);
        return offset;
    };
    for (std::uint32_t i = 0; i < count_; ++i) {
        Slot& slot = block[i];
        if (slot.key & NAMED_KEY) {
            const std::string_view name = key_of(slots_[i]);
            const std::size_t name_bytes = name.size() + NAME_HEADER;
            slot.key = NAMED_KEY | move_bytes(name.data() - NAME_HEADER, name_bytes, name_bytes);
        }
        if (slot.spans_arena()) {
            // A text keeps its spare: it grew before and may again.
            const std::uint32_t length = span_length(slot.payload);
            slot.payload = span_payload(
                move_bytes(arena() + span_offset(slot.payload), length, slot.held_bytes()), length);
        }
    }
    ::operator delete(slots_);
    slots_ = block;
    capacity_ = slot_capacity;
    arena_capacity_ = static_cast<std::uint32_t>(arena_capacity);
    arena_used_ = used;
    arena_garbage_ = 0;
}

}  // namespace monitor
