#include "forms/error_document.h"

#include <unistd.h>

#include "base/file_io.h"
#include "base/log.h"
#include "base/options.h"
#include "forms/forms_phrases.h"
#include "tools/mgrctl.h"

namespace qx {

namespace {

/// Where the error document sends the operator for help.
constexpr std::string_view kHelpAddress = "https://qx-isp-plugin.example.org/help";

}  // namespace

std::string ErrorDocument(std::string_view text, Lang lang) {
  std::string doc =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<doc>\n"
      "  <error type=\"xml\" object=\"qxplugin\" report=\"yes\" lang=\"";
  doc += LangCode(lang);
  doc += "\" help=\"";
  doc += kHelpAddress;
  doc += "\">\n    <param name=\"object\" type=\"msg\" msg=\"";
  doc += Say(FormsPhrase::kProgramError, lang);
  doc +=
      "\">qxplugin</param>\n"
      "    <param name=\"value\">qxplugin</param>\n"
      "    <msg>";
  doc += text;
  doc +=
      "</msg>\n"
      "  </error>\n"
      "</doc>";
  return doc;
}

std::string GlobalError(const EnvMap& env, FormsPhrase text) {
  const std::string_view shown = Say(text, env.lang);
  SendErrorMsg(env.ActingUser(), std::string(shown));
  // The log is read on the host, untranslated; the streams speak the
  // terminal's language (the debug server's is an administrator's).
  const std::string_view logged = Say(text, Lang::kRu);
  const std::string line = std::string(Say(text, options().console_lang)) + "\n";
  WriteAll(STDERR_FILENO, line);
  if (options().debug) WriteAll(STDOUT_FILENO, line);
  LogError("GLOBAL ERROR:", {Str("msg", logged)});
  return ErrorDocument(shown, env.lang);
}

}  // namespace qx
