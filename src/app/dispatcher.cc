/*
 * Serves a request in a fixed order: the language is taken from the document, the call is logged,
 * and the route table is walked for the requested function. A matching handler that admits the
 * caller produces the whole answer; otherwise the document is re-encoded and list inserts are
 * added to it.
 */
#include "app/dispatcher.h"

#include <vector>

#include "base/log.h"
#include "forms/preset_edit.h"
#include "forms/server_defaults.h"
#include "forms/site_edit.h"
#include "forms/user_edit.h"
#include "pages/active_containers.h"
#include "pages/list_inserts.h"
#include "pages/usage_stats.h"
#include "xmlpipe/element_finder.h"
#include "xmlpipe/reencode.h"

namespace qx {

std::span<const Route> Routes() {
  // In the order the table is walked.
  static const std::vector<Route> kRoutes = {
      {"showactiveqx", kAdministrators, ActiveContainersPage},
      {"user.ondelete", kAdministrators, UserRemoval},
      {"showstatqx", kAdministrators, UsageStatsPage},
      {"showuserstats", kUsers, UsageReportPage},
      {"user.edit", kAdministrators, UserForm},
      {"preset.edit", kAdministrators, PresetForm},
      {"site.edit", kUsers, SiteForm},
      {"srvparam", kAdministrators, ServerDefaultsForm},
  };
  // The span points into a static vector, so it stays valid after the return.
  return kRoutes;
}

std::string ProcessDocument(const std::string& doc, EnvMap& env) {
  // The answer speaks the language of the panel's document.
  env.lang = LangFromCode(RootAttribute(doc, "lang"));
  const std::string& action = env.Val("ACTION_NAME");
  if (!action.empty()) {
    LogInfo("ACTION", {Str("name", action), Bool("sok", env.Is("PARAM_sok", "ok")),
                       Bool("get", env.Is("REQUEST_METHOD", "GET")),
                       Bool("new", env.Empty("PARAM_elid"))});
  }
  for (const Route& r : Routes()) {
    if (r.name != action) continue;
    // A caller at or above the bound gets no error: the walk stops and the document is re-encoded
    // as for an unknown function. With access class kUserClass, "site.edit" is served, but
    // "user.edit" falls through.
    if (env.AccessClass() < r.bound) return r.handler(doc, env);
    break;
  }
  std::string answer = Reencode(doc, env);
  AddListInserts(&answer, env, "doc");
  return answer;
}

}  // namespace qx
