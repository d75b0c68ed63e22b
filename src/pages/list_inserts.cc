#include "pages/list_inserts.h"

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

std::string PeriodListInserts(std::string doc, const EnvMap& env, std::string_view tag) {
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
