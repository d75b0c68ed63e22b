// What a handler answers when a request fails: the error document, and
// the report that goes with it.
#pragma once

#include <string>
#include <string_view>

#include "base/env_map.h"
#include "forms/forms_phrases.h"

namespace qx {

/// The error document in `lang` for `text`, placed unescaped in its msg
/// element.
std::string ErrorDocument(std::string_view text, Lang lang);

/// Reports a failed request to the acting panel user (in the request's
/// language), stderr, stdout (debug mode) and the log (untranslated), and
/// returns the error document for `text` in the request's language.
std::string GlobalError(const EnvMap& env, FormsPhrase text);

}  // namespace qx
