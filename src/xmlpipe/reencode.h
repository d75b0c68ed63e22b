// Whole-document operations of the pipeline: re-encoding a document as it
// is, and tidying a document built as text.
#pragma once

#include <string>
#include <string_view>

#include "base/env_map.h"

namespace qx {

/// `doc` read and re-encoded with XmlWriter into `*out`; false when it
/// cannot be read or written (`*out` then holds no answer).
bool TryReencode(const std::string& doc, std::string* out);

/// `doc` read and re-encoded with XmlWriter. When it cannot be read or
/// written, says so on stderr and returns `doc` unchanged. The request
/// environment is not used.
std::string Reencode(const std::string& doc, const EnvMap& env);

/// `text` with every line trimmed of white space; the lines, empty ones and
/// a final newline included, stay as many as they were.
std::string TrimLines(std::string_view text);

}  // namespace qx
