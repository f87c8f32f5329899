#include "tokens/record_key_names.h"

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace monitor {

namespace {

// Open addressing over a power-of-two table, at most half full, each entry
// keeping its name's hash: a lookup is one short hash and, nearly always,
// one comparison. The store asks for some thirty names per update, so this
// is on the ingest path.
class KeyNameTable {
public:
    KeyNameTable()
        : entries_(2 * MAX_INTERNED_KEYS)
        , followers_(MAX_INTERNED_KEYS + 1, EMPTY)
    {
    }

    std::optional<KeyId> find(std::string_view name) const
    {
        const Entry& entry = entries_[slot_of(name, hash(name))];
        if (entry.id == EMPTY)
            return std::nullopt;
        return entry.id;
    }

    std::optional<KeyId> intern(std::string_view name)
    {
        const std::uint64_t name_hash = hash(name);
        Entry& entry = entries_[slot_of(name, name_hash)];
        if (entry.id != EMPTY)
            return entry.id;
        if (views_.size() >= MAX_INTERNED_KEYS || name.size() > MAX_INTERNED_KEY_LENGTH)
            return std::nullopt;
        entry = { name_hash, static_cast<KeyId>(views_.size()) };
        views_.push_back(names_.emplace_back(name));
        return entry.id;
    }

    std::string_view name(KeyId id) const { return views_[id]; }

    std::optional<KeyId> intern_after(KeyId previous, std::string_view name)
    {
        const KeyId follower = followers_[previous == NO_KEY ? 0 : previous + 1];
        if (follower != EMPTY && same_name(views_[follower], name))
            return follower;
        return intern_as_follower(previous, name);
    }

private:
    static constexpr KeyId EMPTY = ~KeyId { 0 };

    // Out of line, so that the common path above stays a few instructions.
    [[gnu::noinline]] std::optional<KeyId> intern_as_follower(KeyId previous, std::string_view name)
    {
        const std::optional<KeyId> id = intern(name);
        if (id)
            followers_[previous == NO_KEY ? 0 : previous + 1] = *id;
        return id;
    }
    struct Entry {
        std::uint64_t hash = 0;
        KeyId id = EMPTY;
    };

    // Equality eight bytes at a time (four for a short name), the last word
    // overlapping the one before, all inline: a library call to compare a
    // dozen bytes would cost more than the comparison.
    static bool same_name(std::string_view entered, std::string_view name)
    {
        const std::size_t size = name.size();
        if (entered.size() != size)
            return false;
        if (size < 8) {
            if (size >= 4)
                return word32_at(entered, 0) == word32_at(name, 0)
                    && word32_at(entered, size - 4) == word32_at(name, size - 4);
            for (std::size_t i = 0; i < size; ++i) {
                if (entered[i] != name[i])
                    return false;
            }
            return true;
        }
        for (std::size_t i = 0; i + 8 < size; i += 8) {
            if (word_at(entered, i) != word_at(name, i))
                return false;
        }
        return word_at(entered, size - 8) == word_at(name, size - 8);
    }

    static std::uint64_t word_at(std::string_view text, std::size_t offset)
    {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + offset, sizeof word);
        return word;
    }

    static std::uint32_t word32_at(std::string_view text, std::size_t offset)
    {
        std::uint32_t word = 0;
        std::memcpy(&word, text.data() + offset, sizeof word);
        return word;
    }

    // Eight bytes at a time: key names are short, and hashing them is most
    // of a lookup.
    static std::uint64_t hash(std::string_view name)
    {
        std::uint64_t hash = name.size() * 0x9e3779b97f4a7c15ull;
        std::size_t i = 0;
        for (; i + 8 <= name.size(); i += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, name.data() + i, 8);
            hash = (hash ^ word) * 0xff51afd7ed558ccdull;
            hash ^= hash >> 32;
        }
        if (i < name.size()) {
            std::uint64_t word = 0;
            std::memcpy(&word, name.data() + i, name.size() - i);
            hash = (hash ^ word) * 0xc4ceb9fe1a85ec53ull;
        }
        return hash ^ (hash >> 29);
    }

    // The entry holding `name`, or the empty one where it would go.
    std::size_t slot_of(std::string_view name, std::uint64_t name_hash) const
    {
        const std::size_t mask = entries_.size() - 1;
        std::size_t slot = name_hash & mask;
        while (entries_[slot].id != EMPTY
            && (entries_[slot].hash != name_hash || views_[entries_[slot].id] != name))
            slot = (slot + 1) & mask;
        return slot;
    }

    std::vector<Entry> entries_;
    std::deque<std::string> names_;  // a deque: entered names never move
    std::vector<std::string_view> views_;  // by number, into names_
    std::vector<KeyId> followers_;  // by number + 1 (0: none before): the name that came next
};

inline KeyNameTable& table()
{
    static KeyNameTable names;
    return names;
}

}  // namespace

std::optional<KeyId> find_key_id(std::string_view name)
{
    return table().find(name);
}

std::optional<KeyId> intern_key(std::string_view name)
{
    return table().intern(name);
}

std::string_view key_name(KeyId id)
{
    return table().name(id);
}

std::optional<KeyId> intern_key_after(KeyId previous, std::string_view name)
{
    return table().intern_after(previous, name);
}

}  // namespace monitor
