#pragma once

// The form under which two token names or symbols count as the same name:
// letter case folded, spaces and punctuation removed, everything else kept
// (CJK, emoji, digits). Qt is not in this layer and ICU is not in the stack,
// so the fold is a compact one over the scripts token names are written in:
// ASCII, full-width forms, Latin-1 and Latin Extended-A, Greek and Cyrillic.
// Letters of other scripts have no case or keep theirs; a name in a script
// not covered matches only itself letter for letter, never a wrong one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace monitor {

// The folded UTF-8 form of `text`. Bytes that are no UTF-8 are kept as they
// are, so two different malformed texts stay different.
std::string normalised_name(std::string_view text);

// A 64-bit digest of a normalised name for the pool's indexes; none for an
// empty one (a name of nothing but spaces and punctuation matches nothing).
std::optional<std::uint64_t> name_key(std::string_view text);

// A 64-bit digest of a text kept exactly (a creator's address), none for an
// empty one. Digests of names and of texts never meet: each index keeps one.
std::optional<std::uint64_t> text_key(std::string_view text);

}  // namespace monitor
