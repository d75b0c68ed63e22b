#include "base/language.h"

#include <cstdlib>
#include <optional>

#include "base/text.h"

namespace qx {

namespace {

/// The language a terminal speaks when its locale asks for none that the
/// plugin knows.
constexpr Lang kOtherLocales = Lang::kEn;

}  // namespace

Lang LangFromCode(std::string_view code) {
  for (const Lang lang : Lang::All())
    if (lang.Record().code == code) return lang;
  return Lang::kRu;
}

std::string_view LangCode(Lang lang) { return lang.Record().code; }

Lang LocaleLang(std::string_view lc_all, std::string_view lc_messages, std::string_view lang,
                std::string_view language) {
  const std::string_view locale =
      !lc_all.empty() ? lc_all : !lc_messages.empty() ? lc_messages : lang;
  const std::string_view name = locale.substr(0, locale.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return Lang::kRu;
  // The language that `wanted` (a locale or a LANGUAGE entry) begins with.
  const auto known = [](std::string_view wanted) -> std::optional<Lang> {
    for (const Lang candidate : Lang::All()) {
      for (const std::string_view prefix : candidate.Record().locale_prefixes)
        if (!prefix.empty() && wanted.starts_with(prefix)) return candidate;
    }
    return std::nullopt;
  };
  // LANGUAGE's entries in turn, as gettext tries its catalogues: the first
  // that names a language the plugin speaks.
  for (const std::string_view entry : Split(language, ':'))
    if (const std::optional<Lang> found = known(entry)) return *found;
  return known(locale).value_or(kOtherLocales);
}

Lang TerminalLang() {
  const auto var = [](const char* name) {
    const char* value = std::getenv(name);
    return std::string_view(value != nullptr ? value : "");
  };
  return LocaleLang(var("LC_ALL"), var("LC_MESSAGES"), var("LANG"), var("LANGUAGE"));
}

}  // namespace qx
