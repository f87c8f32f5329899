#include "tokens/shown_text.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

namespace monitor {

namespace {

constexpr char ELLIPSIS[] = "…";
constexpr char32_t REPLACEMENT = 0xFFFD;
// Removed characters cost little to skip, but a text of nothing else is
// read only this many times as far as the kept part.
constexpr std::size_t SKIPPED_READ_FACTOR = 8;

bool is_removed(char32_t c)
{
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    const bool bidi = (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E
        || c == 0x200F || c == 0x061C;
    const bool separator = c == 0x2028 || c == 0x2029;
    return control || bidi || separator;
}

bool is_combining_mark(char32_t c)
{
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0;
}

void append_code_point(std::string& out, char32_t c)
{
    char bytes[U8_MAX_LENGTH];
    int32_t length = 0;
    U8_APPEND_UNSAFE(bytes, length, static_cast<UChar32>(c));
    out.append(bytes, static_cast<std::size_t>(length));
}

struct Cleaned {
    std::string text;
    bool more = false;  // the read stopped before the end of the input
};

// The start of `text` without removed characters: at most `keep` code
// points, read no further than `read` code points.
Cleaned cleaned_start(std::string_view text, std::size_t keep, std::size_t read)
{
    Cleaned cleaned;
    const auto length = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    std::size_t kept = 0;
    std::size_t seen = 0;
    int32_t at = 0;
    while (at < length) {
        if (kept == keep || seen == read) {
            cleaned.more = true;
            return cleaned;
        }
        UChar32 c = 0;
        U8_NEXT(bytes, at, length, c);
        ++seen;
        const char32_t code = c < 0 ? REPLACEMENT : static_cast<char32_t>(c);
        if (is_removed(code))
            continue;
        append_code_point(cleaned.text, code);
        ++kept;
    }
    cleaned.more = text.size() > static_cast<std::size_t>(length);
    return cleaned;
}

struct BreakIteratorClose {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};

// Opening an iterator loads its rules; each thread keeps one.
UBreakIterator* cluster_iterator()
{
    thread_local std::unique_ptr<UBreakIterator, BreakIteratorClose> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        return std::unique_ptr<UBreakIterator, BreakIteratorClose>(
            ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
    }();
    return iterator.get();
}

// Ends of the grapheme clusters of `text`, as byte offsets, at most
// `count` + 1 of them. Empty when the iterator cannot be had, so the caller
// falls back to code points.
std::vector<int32_t> cluster_ends(const std::string& text, std::size_t count)
{
    std::vector<int32_t> ends;
    UBreakIterator* iterator = cluster_iterator();
    if (!iterator)
        return ends;
    UErrorCode status = U_ZERO_ERROR;
    UText utext = UTEXT_INITIALIZER;
    utext_openUTF8(&utext, text.data(), static_cast<int64_t>(text.size()), &status);
    ubrk_setUText(iterator, &utext, &status);
    if (U_SUCCESS(status)) {
        for (int32_t end = ubrk_following(iterator, 0); end != UBRK_DONE && ends.size() <= count;
             end = ubrk_next(iterator))
            ends.push_back(end);
    }
    // The iterator keeps no reference past the next setText.
    utext_close(&utext);
    return ends;
}

// Code point ends, for a text the iterator could not take.
std::vector<int32_t> code_point_ends(const std::string& text, std::size_t count)
{
    std::vector<int32_t> ends;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t at = 0; at < length && ends.size() <= count;) {
        U8_FWD_1(bytes, at, length);
        ends.push_back(at);
    }
    return ends;
}

// One cluster as shown: its first code point, then at most
// SHOWN_TEXT_MAX_MARKS combining marks, in all at most
// SHOWN_TEXT_MAX_CLUSTER_CODE_POINTS code points.
void append_cluster(std::string& out, std::string_view cluster)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(cluster.data());
    const auto length = static_cast<int32_t>(cluster.size());
    std::size_t kept = 0;
    std::size_t marks = 0;
    for (int32_t at = 0; at < length && kept < SHOWN_TEXT_MAX_CLUSTER_CODE_POINTS;) {
        const int32_t start = at;
        UChar32 c = 0;
        U8_NEXT_UNSAFE(bytes, at, c);
        if (kept > 0 && is_combining_mark(static_cast<char32_t>(c))) {
            if (marks == SHOWN_TEXT_MAX_MARKS)
                continue;
            ++marks;
        }
        out.append(
            cluster.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start)));
        ++kept;
    }
}

}  // namespace

std::string shown_text(std::string_view text, std::size_t max_clusters)
{
    if (max_clusters == 0)
        return std::string();
    // A text that could be shown whole has no more code points than this.
    const std::size_t keep
        = std::min(max_clusters, std::size_t(1) << 20) * SHOWN_TEXT_MAX_CLUSTER_CODE_POINTS + 1;
    Cleaned cleaned = cleaned_start(text, keep, keep * SKIPPED_READ_FACTOR);
    std::vector<int32_t> ends = cluster_ends(cleaned.text, max_clusters);
    if (ends.empty() && !cleaned.text.empty())
        ends = code_point_ends(cleaned.text, max_clusters);
    const bool cut = cleaned.more || ends.size() > max_clusters;
    const std::size_t shown = cut ? std::min(ends.size(), max_clusters - 1) : ends.size();
    std::string out;
    int32_t start = 0;
    for (std::size_t index = 0; index < shown; ++index) {
        append_cluster(out,
            std::string_view(cleaned.text)
                .substr(static_cast<std::size_t>(start),
                    static_cast<std::size_t>(ends[index] - start)));
        start = ends[index];
    }
    if (cut)
        out += ELLIPSIS;
    return out;
}

}  // namespace monitor
