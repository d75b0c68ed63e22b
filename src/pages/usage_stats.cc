#include "pages/usage_stats.h"

#include <cstdint>
#include <string_view>

#include "base/text.h"
#include "limits/limit_table.h"
#include "pages/page_text.h"
#include "tools/mgrctl.h"
#include "tools/qx_tools.h"
#include "xmlpipe/reencode.h"

namespace qx {

namespace {

using P = PagesPhrase;

/// The statistics list from its metadata up to its messages.
constexpr std::string_view kListMetadata =
    R"(  <metadata name="journal" type="list" key="user" mgr="core">
    <toolbar>
      <toolbtn func="showuserstats" type="edit" img="t-editlist" nogroupedit="yes" name="edit" default="yes" notext="yes"></toolbtn>
      <!-- <toolbtn func="journal.stat" type="list" img="t-credit" name="report"></toolbtn> -->
      <toolbtn func="journal.filter" type="new" img="t-filter" name="filter"></toolbtn>
    </toolbar>
    <coldata>
      <col name="user" type="data" sort="alpha" fastfilter="yes"></col>
      <col name="fullname" type="data" sort="alpha" fastfilter="yes"></col>
      <col name="active" type="data" sort="alpha" fastfilter="yes"></col>
      <!-- <col name="fails" type="data" sort="digit"></col> <col name="danger" type="data" sort="digit"></col> -->
    </coldata>
  </metadata>
  <messages name="journal">
)";

/// The statistics list's messages.
constexpr Caption kListMessages[] = {
    {R"(    <msg name="title">)", P::kStatsTitle},
    {R"(    <msg name="time">)", P::kStatsTime},
    {R"(    <msg name="user" added="common">)", P::kStatsLogin},
    {R"(    <msg name="fails">)", P::kStatsFails},
    {R"(    <msg name="danger">)", P::kStatsDanger},
    {R"(    <msg name="fullname">)", P::kStatsFullName},
    {R"(    <msg name="active">)", P::kStatsState},
    {R"(    <msg name="short_edit">)", P::kDetailedReport},
};

/// The statistics list from the end of its messages up to and including
/// its filters; the rows follow.
constexpr std::string_view kListFilters = R"(  </messages>
  <p_possible_filters>
    <filter name="user"></filter>
    <filter name="fullname"></filter>
    <filter name="active"></filter>
  </p_possible_filters>
)";

/// The report from its metadata up to its diagrams.
constexpr std::string_view kReportForm =
    R"(  <metadata name="showuserstats" type="report" firstrun="yes" mgr="core" dashboard="yes">
    <form>
      <field name="qxperiod">
        <select name="qxperiod"></select>
      </field>
      <field name="qxsredperiod">
        <select name="qxsredperiod"></select>
      </field>
      <field>
        <input name="qxuser" hidden="yes"></input>
      </field>
      <buttons>
        <button name="ok" type="ok"/>
      </buttons>
    </form>
    <band name="qx_info" fullwidth="yes" hidden="yes" average="300">
)";

/// The report from the end of its columns up to and including the start
/// tag of qx_info; the tool's rows follow.
constexpr std::string_view kReportRows = R"(    </band>
  </metadata>
  <reportdata>
    <qx_info>
)";

/// The report from the end of qx_info up to its messages.
constexpr std::string_view kReportData = R"(
    </qx_info>
  </reportdata>
  <messages name="showuserstats">
)";

/// The report's messages before those of the limits' columns.
constexpr Caption kReportMessages[] = {
    {R"(    <msg name="title">)", P::kStatsTitle},
    {R"(    <msg name="diagram_cpu_info">)", P::kReportCpuUsage},
    {R"(    <msg name="ID">)", P::kReportUser},
    {R"(    <msg name="TIME">)", P::kReportDate},
};

/// The report's messages after those of the limits' columns.
constexpr Caption kReportMessagesAfter[] = {
    {R"(    <msg name="CPU_info">)", P::kReportCpuInfo},
    {R"(    <msg name="qxperiod">)", P::kReportPeriod},
    {R"(    <msg name="qxsredperiod">)", P::kReportAveraging},
    {R"(    <msg name="msg_ok">)", P::kReportRefresh},
};

/// Appends the report's diagrams and columns: for each limit a diagram of
/// its usage and limit, then one of every limit's faults; the time, each
/// limit's usage and limit, then each limit's faults.
void AppendReportColumns(std::string* out) {
  const auto line = [out](std::string_view column, std::string_view suffix) {
    *out += "        <line data=\"";
    (*out += column) += suffix;
    *out += "\" label=\"";
    (*out += column) += suffix;
    *out += "\" />\n";
  };
  const auto col = [out](std::string_view column, std::string_view suffix) {
    *out += "      <col name=\"";
    (*out += column) += suffix;
    *out += "\" />\n";
  };
  for (const Limit& limit : kLimits) {
    *out += "      <diagram name=\"";
    *out += limit.stats_diagram;
    *out += "\" type=\"line\" label=\"TIME\">\n";
    line(limit.stats_column, "");
    line(limit.stats_column, "L");
    *out += "      </diagram>\n";
  }
  *out += "      <diagram name=\"faults_info\" type=\"line\" label=\"TIME\">\n";
  for (const Limit& limit : kLimits) line(limit.stats_column, "F");
  *out += "      </diagram>\n";
  col("TIME", "");
  for (const Limit& limit : kLimits) {
    col(limit.stats_column, "");
    col(limit.stats_column, "L");
  }
  for (const Limit& limit : kLimits) col(limit.stats_column, "F");
}

/// Appends the messages of the limits' columns in `lang`, in the order of
/// the columns.
void AppendReportColumnCaptions(std::string* out, Lang lang) {
  const auto msg = [out, lang](std::string_view column, std::string_view suffix,
                               const LimitText& text) {
    *out += "    <msg name=\"";
    (*out += column) += suffix;
    *out += "\">";
    *out += Say(text.phrase, lang);
    *out += "</msg>\n";
  };
  for (const Limit& limit : kLimits) {
    msg(limit.stats_column, "", limit.report_usage);
    msg(limit.stats_column, "L", limit.report_limit);
  }
  for (const Limit& limit : kLimits) msg(limit.stats_column, "F", limit.report_faults);
}

/// The averaging intervals, after the start tag of their list.
constexpr Caption kAveragings[] = {
    {R"(    <val key="10">)", P::k10Minutes}, {R"(    <val key="30">)", P::k30Minutes},
    {R"(    <val key="60">)", P::k1Hour},     {R"(    <val key="1440">)", P::k1Day},
    {R"(    <val key="0">)", P::kNoAveraging},
};

/// The periods, after the start tag of their list.
constexpr Caption kPeriods[] = {
    {R"(    <val key="1h">)", P::k1Hour},  {R"(    <val key="3h">)", P::k3Hours},
    {R"(    <val key="6h">)", P::k6Hours}, {R"(    <val key="1d">)", P::k1Day},
    {R"(    <val key="2d">)", P::k2Days},  {R"(    <val key="4d">)", P::k4Days},
    {R"(    <val key="7d">)", P::kWeek},   {R"(    <val key="30d">)", P::kMonth},
};

/// Appends `text` with "&", "<" and ">" escaped for element text.
void AppendEscaped(std::string* out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': *out += "&amp;"; break;
      case '<': *out += "&lt;"; break;
      case '>': *out += "&gt;"; break;
      default: out->push_back(c);
    }
  }
}

/// Appends `<tag>` with `value` escaped as its text, on a line of its own.
void AppendElement(std::string* out, std::string_view tag, std::string_view value) {
  *out += '<';
  *out += tag;
  *out += '>';
  AppendEscaped(out, value);
  *out += "</";
  *out += tag;
  *out += ">\n";
}

/// The list column that shows the listing key `key`, or empty.
std::string_view ColumnFor(std::string_view key) {
  if (key == "name") return "user";
  if (key == "active") return "active";
  if (key == "fullname") return "fullname";
  return {};
}

/// The value of the request parameter `name`, or `fallback` when it is
/// missing or empty.
const std::string& ParamOr(const EnvMap& env, std::string_view name, const std::string& fallback) {
  return env.Empty(name) ? fallback : env.Val(name);
}

}  // namespace

std::string UserListRows(const std::vector<std::string>& lines) {
  std::string rows;
  for (const std::string& line : lines) {
    rows += "<elem>\n";
    for (std::string_view field : ListFields(line)) {
      KeyValue kv;
      if (!SplitKeyValue(field, &kv)) continue;
      const std::string_view column = ColumnFor(kv.key);
      if (!column.empty()) AppendElement(&rows, column, kv.value);
    }
    rows += "</elem>\n";
  }
  return rows;
}

std::string UsageStatsPage(const std::string&, EnvMap& env) {
  std::string page = PageStart("showstatqx", env.lang);
  page += kListMetadata;
  AppendCaptions(&page, kListMessages, "</msg>\n", env.lang);
  page += kListFilters;
  const RunResult users = MgrctlUsers();
  CheckRun(users);
  page += UserListRows(OutputLines(users));
  page += "</doc>";
  return TrimLines(page);
}

std::optional<std::string> ReportSubject(const EnvMap& env) {
  if (!env.Is("AUTH_USER", "root")) return env.Val("AUTH_USER");
  if (!env.Empty("PARAM_elid")) return env.Val("PARAM_elid");
  if (!env.Empty("PARAM_qxuser")) return env.Val("PARAM_qxuser");
  return std::nullopt;
}

std::string UsageReportPage(const std::string& doc, EnvMap& env) {
  const std::optional<std::string> subject = ReportSubject(env);
  if (!subject) return doc;
  static const std::string kDefaultPeriod = "1h", kDefaultMinutes = "10";
  const std::vector<std::string> rows =
      QxStats(ParamOr(env, "PARAM_qxperiod", kDefaultPeriod), *subject,
              ParamOr(env, "PARAM_qxsredperiod", kDefaultMinutes));

  std::string page = PageStart("showuserstats", env.lang);
  page += kReportForm;
  AppendReportColumns(&page);
  page += kReportRows;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) page += '\n';
    page += rows[i];
  }
  page += kReportData;
  AppendCaptions(&page, kReportMessages, "</msg>\n", env.lang);
  AppendReportColumnCaptions(&page, env.lang);
  AppendCaptions(&page, kReportMessagesAfter, "</msg>\n", env.lang);
  page += "  </messages>\n  <slist name=\"qxsredperiod\">\n";
  AppendCaptions(&page, kAveragings, "</val>\n", env.lang);
  page += "  </slist>\n  <slist name=\"qxperiod\">\n";
  AppendCaptions(&page, kPeriods, "</val>\n", env.lang);
  page += "  </slist>\n";
  AppendElement(&page, "qxuser", *subject);
  AppendElement(&page, "qxsredperiod", env.Val("PARAM_qxsredperiod"));
  AppendElement(&page, "qxperiod", env.Val("PARAM_qxperiod"));
  page += "</doc>\n";
  return TrimLines(page);
}

}  // namespace qx
