// What a handler answers when a request fails: the error document, and
// the report that goes with it.
#pragma once

#include <string>
#include <string_view>

#include "base/env_map.h"

namespace qx {

/// The error document for `text`, placed unescaped in its msg element.
std::string ErrorDocument(std::string_view text);

/// Reports a failed request to the acting panel user, stderr, stdout
/// (debug mode) and the log, and returns the error document for `text`.
std::string GlobalError(const EnvMap& env, std::string_view text);

}  // namespace qx
