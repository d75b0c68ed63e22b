#include "relay/printout.h"

#include <string_view>

namespace qx {

namespace {

constexpr std::string_view kStars = "**********************\n";

bool IsLimitsField(std::string_view e) { return e == "PARAM_sok=ok" || e.starts_with("PARAM_qx"); }

/// A form field whose value is a password in the clear: the panel's user
/// form sends it as passwd and again as confirm.
bool IsSecret(std::string_view name) {
  return name == "PARAM_confirm" ||
         (name.starts_with("PARAM_") && name.find("passw") != std::string_view::npos);
}

void AppendLine(std::string* out, std::string_view e) {
  const std::string_view name = e.substr(0, e.find('='));
  if (IsSecret(name)) {
    out->append(name);
    out->append("=***\n");
  } else {
    out->append(e);
    out->push_back('\n');
  }
}

}  // namespace

std::string VarPrintout(const std::vector<std::string>& env) {
  std::string out = "Received environment variables:\n";
  for (const std::string& e : env)
    if (IsLimitsField(e)) AppendLine(&out, e);
  out += kStars;
  for (const std::string& e : env)
    if (e.starts_with("PARAM_") && !IsLimitsField(e)) AppendLine(&out, e);
  out += kStars;
  for (const std::string& e : env)
    if (!e.starts_with("PARAM_")) AppendLine(&out, e);
  return out;
}

std::string ReqPrintout(const EnvMap& env) {
  std::string out = env.Val("ACTION_NAME");
  if (env.Is("PARAM_sok", "ok")) out += " sok=ok";
  out.push_back('\n');
  return out;
}

}  // namespace qx
