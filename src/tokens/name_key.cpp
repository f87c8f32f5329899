#include "tokens/name_key.h"

namespace monitor {

namespace {

constexpr char32_t NOT_UTF8 = 0xFFFFFFFF;

// One code point from the front of `text` and its length in bytes; a byte
// that starts no valid sequence reads as NOT_UTF8 of length 1.
char32_t next_code_point(std::string_view text, std::size_t& length)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    length = 1;
    if (lead < 0x80)
        return lead;
    std::size_t extra = 0;
    char32_t point = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        point = lead & 0x07;
    } else {
        return NOT_UTF8;
    }
    if (text.size() <= extra)
        return NOT_UTF8;
    for (std::size_t i = 1; i <= extra; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return NOT_UTF8;
        point = (point << 6) | (byte(i) & 0x3F);
    }
    const char32_t least[] = { 0, 0x80, 0x800, 0x10000 };
    if (point < least[extra] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return NOT_UTF8;
    length = extra + 1;
    return point;
}

void append_utf8(std::string& out, char32_t point)
{
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

bool in(char32_t point, char32_t low, char32_t high)
{
    return point >= low && point <= high;
}

// Spaces, separators, invisible format characters and punctuation, of
// ASCII, Latin-1, the general punctuation block, CJK and the full-width forms.
bool is_dropped(char32_t point)
{
    if (point < 0x80)
        return !((point >= '0' && point <= '9') || (point >= 'a' && point <= 'z')
            || (point >= 'A' && point <= 'Z'));
    return (in(point, 0x80, 0xBF) && point != 0xAA && point != 0xB5 && point != 0xBA)
        || point == 0xD7 || point == 0xF7 || in(point, 0x2000, 0x206F) || in(point, 0x3000, 0x3003)
        || in(point, 0x3008, 0x3011) || in(point, 0x3014, 0x301F) || point == 0x30FB
        || point == 0xFEFF || in(point, 0xFE10, 0xFE1F) || in(point, 0xFE30, 0xFE6F)
        || in(point, 0xFF01, 0xFF0F) || in(point, 0xFF1A, 0xFF20) || in(point, 0xFF3B, 0xFF40)
        || in(point, 0xFF5B, 0xFF65);
}

// Full-width ASCII letters and digits as ASCII, then the lower case of the
// folded scripts.
char32_t folded(char32_t point)
{
    if (in(point, 0xFF10, 0xFF19) || in(point, 0xFF21, 0xFF3A) || in(point, 0xFF41, 0xFF5A))
        point -= 0xFEE0;
    if (in(point, 'A', 'Z'))
        return point + 0x20;
    if (in(point, 0xC0, 0xDE) && point != 0xD7)
        return point + 0x20;
    if (in(point, 0x100, 0x137) || in(point, 0x14A, 0x177))
        return point | 1;
    if (in(point, 0x139, 0x148) || in(point, 0x179, 0x17E))
        return point + (point & 1);
    if (point == 0x178)
        return 0xFF;
    if (in(point, 0x391, 0x3A9) && point != 0x3A2)
        return point + 0x20;
    if (point == 0x3C2)
        return 0x3C3;  // final sigma
    if (in(point, 0x410, 0x42F))
        return point + 0x20;
    if (in(point, 0x400, 0x40F))
        return point + 0x50;
    return point;
}

// FNV-1a over the bytes, with the index's own starting value.
std::uint64_t digest(std::string_view bytes)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char byte : bytes) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

}  // namespace

std::string normalised_name(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        std::size_t length = 1;
        const char32_t point = next_code_point(text, length);
        if (point == NOT_UTF8)
            out += text.front();
        else if (!is_dropped(point))
            append_utf8(out, folded(point));
        text.remove_prefix(length);
    }
    return out;
}

std::optional<std::uint64_t> name_key(std::string_view text)
{
    const std::string name = normalised_name(text);
    if (name.empty())
        return std::nullopt;
    return digest(name);
}

std::optional<std::uint64_t> text_key(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    return digest(text);
}

}  // namespace monitor
