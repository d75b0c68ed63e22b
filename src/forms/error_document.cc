#include "forms/error_document.h"

#include <unistd.h>

#include "base/file_io.h"
#include "base/log.h"
#include "base/options.h"
#include "tools/mgrctl.h"

namespace qx {

namespace {

/// Where the error document sends the operator for help.
constexpr std::string_view kHelpAddress = "https://qx-isp-plugin.example.org/help";

}  // namespace

std::string ErrorDocument(std::string_view text) {
  std::string doc =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<doc>\n"
      "  <error type=\"xml\" object=\"qxplugin\" report=\"yes\" lang=\"ru\" help=\"";
  doc += kHelpAddress;
  doc +=
      "\">\n"
      "    <param name=\"object\" type=\"msg\" msg=\"Ошибка исполнения программы\">qxplugin</param>\n"
      "    <param name=\"value\">qxplugin</param>\n"
      "    <msg>";
  doc += text;
  doc +=
      "</msg>\n"
      "  </error>\n"
      "</doc>";
  return doc;
}

std::string GlobalError(const EnvMap& env, std::string_view text) {
  SendErrorMsg(env.ActingUser(), std::string(text));
  const std::string line = std::string(text) + "\n";
  WriteAll(STDERR_FILENO, line);
  if (options().debug) WriteAll(STDOUT_FILENO, line);
  LogError("GLOBAL ERROR:", {Str("msg", text)});
  return ErrorDocument(text);
}

}  // namespace qx
