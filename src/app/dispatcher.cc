#include "app/dispatcher.h"

#include <vector>

#include "app/log.h"
#include "forms/preset_edit.h"
#include "forms/server_defaults.h"
#include "forms/site_edit.h"
#include "forms/user_edit.h"
#include "pages/active_containers.h"
#include "pages/usage_stats.h"
#include "xmlpipe/pretty.h"

namespace qx {

namespace {

/// The period selection list of the statistics list.
constexpr std::string_view kPeriodList =
    "\n        <slist name=\"period\">"
    "\n            <val msg=\"yes\" key=\"today\">текущий день</val>"
    "\n            <val msg=\"yes\" key=\"currentweek\">текущая неделя</val>"
    "\n            <val msg=\"yes\" key=\"currentmonth\">текущий месяц</val>"
    "\n            <val msg=\"yes\" key=\"currentyear\">текущий год</val>"
    "\n            <val msg=\"yes\" key=\"lastday\">предыдущий день</val>"
    "\n            <val msg=\"yes\" key=\"lastweek\">предыдущая неделя</val>"
    "\n            <val msg=\"yes\" key=\"lastmonth\">предыдущий месяц</val>"
    "\n            <val msg=\"yes\" key=\"lastyear\">предыдущий год</val>"
    "\n            <val msg=\"yes\" key=\"week\">неделя</val>"
    "\n            <val msg=\"yes\" key=\"month\">месяц</val>"
    "\n            <val msg=\"yes\" key=\"quarter\">квартал</val>"
    "\n            <val msg=\"yes\" key=\"halfyear\">полгода</val>"
    "\n            <val msg=\"yes\" key=\"year\">год</val>"
    "\n            <val msg=\"yes\" key=\"other\">произвольный диапазон</val>"
    "\n            <val msg=\"yes\" key=\"nodate\">за все время</val>"
    "\n        </slist>";

/// The toolbar of the container list.
constexpr std::string_view kToolbar =
    "\n        <toolbar>"
    "\n            <toolbtn func=\"showactiveqx\" type=\"edit\" img=\"t-editlist\" nogroupedit=\"yes\""
    " name=\"edit\" default=\"yes\" notext=\"yes\"></toolbtn>"
    "\n            <!-- <toolbtn func=\"journal.stat\" type=\"list\" img=\"t-credit\""
    " name=\"report\"></toolbtn> -->"
    "\n            <toolbtn func=\"journal.filter\" type=\"new\" img=\"t-filter\""
    " name=\"filter\"></toolbtn>"
    "\n        </toolbar>";

std::string_view InsertText(const EnvMap& env) {
  if (env.Is("ACTION_NAME", "showstatqx")) return kPeriodList;
  if (env.Is("ACTION_NAME", "showactiveqx")) return kToolbar;
  return {};
}

}  // namespace

std::span<const Route> Routes() {
  // In the order the table is walked; a bound of 2 admits the access levels
  // 29, 30 and 31, a bound of 3 admits 16 as well.
  static const std::vector<Route> kRoutes = {
      {"showactiveqx", 2, showactiveqx},
      {"user.ondelete", 2, deleteuser},
      {"showstatqx", 2, showstatqx},
      {"showuserstats", 3, showuserstats},
      {"user.edit", 2, showuseredit},
      {"preset.edit", 2, showpresetedit},
      {"site.edit", 3, showsiteedit},
      {"srvparam", 2, srvparam},
  };
  return kRoutes;
}

std::string processDataFromXML(const std::string& doc, EnvMap& env) {
  const std::string& action = env.Val("ACTION_NAME");
  if (!action.empty()) {
    LogInfo("ACTION", {Str("name", action), Bool("sok", env.Is("PARAM_sok", "ok")),
                       Bool("get", env.Is("REQUEST_METHOD", "GET")),
                       Bool("new", env.Empty("PARAM_elid"))});
  }
  for (const Route& r : Routes()) {
    if (r.name != action) continue;
    if (env.checkAuthLevel() < r.bound) return r.handler(doc, env);
    break;
  }
  return injectsslists(makepretty(doc, env), env, "doc");
}

std::string injectsslists(std::string doc, const EnvMap& env, std::string_view tag) {
  const std::string_view insert = InsertText(env);
  if (insert.empty()) return doc;
  const std::string open = "<" + std::string(tag);
  std::string out;
  out.reserve(doc.size() + insert.size());
  size_t pos = 0;
  for (;;) {
    const size_t start = doc.find(open, pos);
    if (start == std::string::npos) break;
    const size_t close = doc.find('>', start + open.size());
    if (close == std::string::npos) break;
    out.append(doc, pos, close + 1 - pos);
    out.append(insert);
    pos = close + 1;
  }
  out.append(doc, pos);
  return out;
}

}  // namespace qx
