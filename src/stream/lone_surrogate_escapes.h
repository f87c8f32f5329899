#pragma once

#include <string>

namespace monitor {

// Rewrites every \uXXXX escape that names a lone UTF-16 surrogate (a high one
// not followed by a low-surrogate escape, or a low one without a high one
// before it) into \ufffd, the replacement character, as browsers decode such
// text. Both escapes are six bytes, so the text keeps its length and every
// position in it. "\\ud800" is an escaped backslash and stays as it is.
// Returns whether anything was rewritten.
bool replace_lone_surrogate_escapes(std::string& json_text);

}  // namespace monitor
