/*
 * Puts a fixed piece of markup behind the opening tags of a given name in a page. ACTION_NAME
 * picks the piece, a period selection list or a toolbar, and other actions get none. The page is
 * first scanned for the insert positions and the final size, and only then rebuilt, so a refusal
 * leaves it untouched.
 */
#include "pages/list_inserts.h"

#include <vector>

#include "pages/page_text.h"
#include "pages/pages_phrases.h"

namespace qx {

namespace {

using P = PagesPhrase;

/// The values of the period selection list of the statistics list.
constexpr Caption kPeriods[] = {
    {"\n            <val msg=\"yes\" key=\"today\">", P::kCurrentDay},
    {"\n            <val msg=\"yes\" key=\"currentweek\">", P::kCurrentWeek},
    {"\n            <val msg=\"yes\" key=\"currentmonth\">", P::kCurrentMonth},
    {"\n            <val msg=\"yes\" key=\"currentyear\">", P::kCurrentYear},
    {"\n            <val msg=\"yes\" key=\"lastday\">", P::kLastDay},
    {"\n            <val msg=\"yes\" key=\"lastweek\">", P::kLastWeek},
    {"\n            <val msg=\"yes\" key=\"lastmonth\">", P::kLastMonth},
    {"\n            <val msg=\"yes\" key=\"lastyear\">", P::kLastYear},
    {"\n            <val msg=\"yes\" key=\"week\">", P::kPeriodWeek},
    {"\n            <val msg=\"yes\" key=\"month\">", P::kPeriodMonth},
    {"\n            <val msg=\"yes\" key=\"quarter\">", P::kPeriodQuarter},
    {"\n            <val msg=\"yes\" key=\"halfyear\">", P::kPeriodHalfYear},
    {"\n            <val msg=\"yes\" key=\"year\">", P::kPeriodYear},
    {"\n            <val msg=\"yes\" key=\"other\">", P::kPeriodOther},
    {"\n            <val msg=\"yes\" key=\"nodate\">", P::kPeriodAllTime},
};

/// The period selection list of the statistics list in `lang`.
std::string PeriodList(Lang lang) {
  std::string list = "\n        <slist name=\"period\">";
  // Each caption brings its own line break and opening tag, so only the closing tag is passed
  // here.
  AppendCaptions(&list, kPeriods, "</val>", lang);
  list += "\n        </slist>";
  return list;
}

/// The toolbar of the container list.
constexpr std::string_view kToolbar =
    "\n        <toolbar>"
    "\n            <toolbtn func=\"showactiveqx\" type=\"edit\" img=\"t-editlist\" "
    "nogroupedit=\"yes\""
    " name=\"edit\" default=\"yes\" notext=\"yes\"></toolbtn>"
    "\n            <!-- <toolbtn func=\"journal.stat\" type=\"list\" img=\"t-credit\""
    " name=\"report\"></toolbtn> -->"
    "\n            <toolbtn func=\"journal.filter\" type=\"new\" img=\"t-filter\""
    " name=\"filter\"></toolbtn>"
    "\n        </toolbar>";

// An empty result means that there is nothing to insert.
std::string InsertText(const EnvMap& env) {
  if (env.Is("ACTION_NAME", "showstatqx")) return PeriodList(env.lang);
  if (env.Is("ACTION_NAME", "showactiveqx")) return std::string(kToolbar);
  return {};
}

}  // namespace

bool AddListInserts(std::string* doc, const EnvMap& env, std::string_view tag,
                    size_t max_size) {
  const std::string insert = InsertText(env);
  // The bound holds even when nothing is inserted.
  if (insert.empty()) return doc->size() <= max_size;
  // Without the closing bracket, so that tags with attributes match too.
  const std::string open = "<" + std::string(tag);
  // Measured first, so that nothing larger than the bound is ever made.
  std::vector<size_t> ends;
  size_t size = doc->size();
  for (size_t pos = 0;;) {
    const size_t start = doc->find(open, pos);
    if (start == std::string::npos) break;
    const size_t close = doc->find('>', start + open.size());
    if (close == std::string::npos) break;
    // With 100 bytes, a 40-byte insert and a bound of 150, the first tag gives 140 and the second
    // 180, which is refused.
    if ((size += insert.size()) > max_size) return false;
    // Positions refer to the old text and ascend, as the rebuild below needs.
    ends.push_back(close + 1);
    pos = close + 1;
  }
  // Matters when no tag was found, since the loop tests the size only after a match.
  if (size > max_size) return false;
  std::string out;
  out.reserve(size);
  size_t pos = 0;
  for (const size_t end : ends) {
    out.append(*doc, pos, end - pos);
    out.append(insert);
    pos = end;
  }
  // The text behind the last insert, or the whole page when no tag matched.
  out.append(*doc, pos);
  doc->swap(out);
  return true;
}

}  // namespace qx
