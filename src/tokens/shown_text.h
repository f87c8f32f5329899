#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace monitor {

// Most grapheme clusters (characters as a reader counts them) that a text
// from outside shows in any view, "…" included when it is cut.
inline constexpr std::size_t SHOWN_TEXT_MAX_CLUSTERS = 64;
// Most combining marks kept on one cluster; more only pile up on one spot
// and cost the text shaper time.
inline constexpr std::size_t SHOWN_TEXT_MAX_MARKS = 2;
// Most code points kept in one cluster. A chain of emoji joined by
// zero-width joiners is one cluster however long it is; the longest one in
// use (a kiss with two skin tones) has 10.
inline constexpr std::size_t SHOWN_TEXT_MAX_CLUSTER_CODE_POINTS = 10;

// The one door for text from outside (names, symbols, addresses, link
// texts, reasons) into what is drawn. UTF-8 in, UTF-8 out: control
// characters (C0, C1, DEL), bidirectional controls and the line and
// paragraph separators are removed, ill-formed bytes become U+FFFD, each
// cluster keeps at most SHOWN_TEXT_MAX_MARKS combining marks and
// SHOWN_TEXT_MAX_CLUSTER_CODE_POINTS code points, and a text of more than
// `max_clusters` clusters keeps its first `max_clusters` - 1 and "…". An
// ordinary name comes out unchanged. The cost is bounded whatever the
// length of `text`: only its start is read, and a text longer than could
// ever be shown is cut.
std::string shown_text(std::string_view text, std::size_t max_clusters = SHOWN_TEXT_MAX_CLUSTERS);

}  // namespace monitor
