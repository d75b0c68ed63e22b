// JSON strings as the log and the relay write them, escaped by hand: the
// escaping is fixed to the byte.
#pragma once

#include <string>
#include <string_view>

namespace qx {

/// Appends `s` to `out` as the body of a JSON string (no quotes): `"` and
/// `\` escaped, \n \r \t, other control bytes as \u00xx, invalid UTF-8
/// bytes as \ufffd, everything else as it is.
void AppendJsonEscaped(std::string* out, std::string_view s);

/// Appends `s` to `out` as a JSON string, quotes included.
void AppendJsonString(std::string* out, std::string_view s);

}  // namespace qx
