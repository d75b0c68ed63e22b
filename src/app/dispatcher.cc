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
#include "xmlpipe/pretty.h"

namespace qx {

std::span<const Route> Routes() {
  // In the order the table is walked; a bound of 2 admits the access levels
  // 29, 30 and 31, a bound of 3 admits 16 as well.
  static const std::vector<Route> kRoutes = {
      {"showactiveqx", 2, ActiveContainersPage},
      {"user.ondelete", 2, UserRemoval},
      {"showstatqx", 2, UsageStatsPage},
      {"showuserstats", 3, UsageReportPage},
      {"user.edit", 2, UserForm},
      {"preset.edit", 2, PresetForm},
      {"site.edit", 3, SiteForm},
      {"srvparam", 2, ServerDefaultsForm},
  };
  return kRoutes;
}

std::string ProcessDocument(const std::string& doc, EnvMap& env) {
  const std::string& action = env.Val("ACTION_NAME");
  if (!action.empty()) {
    LogInfo("ACTION", {Str("name", action), Bool("sok", env.Is("PARAM_sok", "ok")),
                       Bool("get", env.Is("REQUEST_METHOD", "GET")),
                       Bool("new", env.Empty("PARAM_elid"))});
  }
  for (const Route& r : Routes()) {
    if (r.name != action) continue;
    if (env.AuthLevel() < r.bound) return r.handler(doc, env);
    break;
  }
  return PeriodListInserts(Reencode(doc, env), env, "doc");
}

}  // namespace qx
