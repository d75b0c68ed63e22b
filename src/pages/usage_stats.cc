#include "pages/usage_stats.h"

#include <cstdint>
#include <string_view>

#include "base/text.h"
#include "tools/mgrctl.h"
#include "tools/qx_tools.h"
#include "xmlpipe/reencode.h"

namespace qx {

namespace {

/// The statistics list up to and including its filters; the rows follow.
constexpr std::string_view kListHead = R"(<?xml version="1.0" encoding="UTF-8"?>
<doc lang="ru" func="showstatqx">
  <metadata name="journal" type="list" key="user" mgr="core">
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
    <msg name="title">Статистика использования QX </msg>
    <msg name="time">Время</msg>
    <msg name="user" added="common">Логин</msg>
    <msg name="fails">Отказы</msg>
    <msg name="danger">Нестандартное поведение</msg>
    <msg name="fullname">Имя</msg>
    <msg name="active">Состояние</msg>
    <msg name="short_edit">Подробный отчет</msg>
  </messages>
  <p_possible_filters>
    <filter name="user"></filter>
    <filter name="fullname"></filter>
    <filter name="active"></filter>
  </p_possible_filters>
)";

/// The report up to and including the start tag of qx_info; the tool's
/// rows follow.
constexpr std::string_view kReportHead = R"(<?xml version="1.0" encoding="UTF-8"?>
<doc lang="ru" func="showuserstats">
  <metadata name="showuserstats" type="report" firstrun="yes" mgr="core" dashboard="yes">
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
      <diagram name="cpu_info" type="line" label="TIME">
        <line data="CPU" label="CPU" />
        <line data="CPUL" label="CPUL" />
      </diagram>
      <diagram name="mem_info" type="line" label="TIME">
        <line data="MEM" label="MEM" />
        <line data="MEML" label="MEML" />
      </diagram>
      <diagram name="swap_mem_info" type="line" label="TIME">
        <line data="SWAP" label="SWAP" />
        <line data="SWAPL" label="SWAPL" />
      </diagram>
      <diagram name="nproc_info" type="line" label="TIME">
        <line data="NPROC" label="NPROC" />
        <line data="NPROCL" label="NPROCL" />
      </diagram>
      <diagram name="faults_info" type="line" label="TIME">
        <line data="CPUF" label="CPUF" />
        <line data="MEMF" label="MEMF" />
        <line data="SWAPF" label="SWAPF" />
        <line data="NPROCF" label="NPROCF" />
      </diagram>
      <col name="TIME" />
      <col name="CPU" />
      <col name="CPUL" />
      <col name="MEM" />
      <col name="MEML" />
      <col name="SWAP" />
      <col name="SWAPL" />
      <col name="NPROC" />
      <col name="NPROCL" />
      <col name="CPUF" />
      <col name="MEMF" />
      <col name="SWAPF" />
      <col name="NPROCF" />
    </band>
  </metadata>
  <reportdata>
    <qx_info>
)";

/// The report from the end of qx_info up to the current form values.
constexpr std::string_view kReportTail = R"(
    </qx_info>
  </reportdata>
  <messages name="showuserstats">
    <msg name="title">Статистика использования QX </msg>
    <msg name="diagram_cpu_info">CPU usage</msg>
    <msg name="ID">Пользователь</msg>
    <msg name="TIME">Дата</msg>
    <msg name="CPU">CPU, %</msg>
    <msg name="CPUL">CPU Limit, %</msg>
    <msg name="MEM">Memory usage</msg>
    <msg name="MEML">Memory Limit</msg>
    <msg name="SWAP">SWAP Usage</msg>
    <msg name="SWAPL">SWAP Limit</msg>
    <msg name="NPROC">Process number</msg>
    <msg name="NPROCL">Process Limit</msg>
    <msg name="CPUF">CPU Faults</msg>
    <msg name="MEMF">Memory Faults</msg>
    <msg name="SWAPF">Swap Faults</msg>
    <msg name="NPROCF">Nprocs faults</msg>
    <msg name="CPU_info">Использование ЦПУ</msg>
    <msg name="qxperiod">период</msg>
    <msg name="qxsredperiod">период усреднения</msg>
    <msg name="msg_ok">Обновить</msg>
  </messages>
  <slist name="qxsredperiod">
    <val key="10">10 минут</val>
    <val key="30">30 минут</val>
    <val key="60">1 час</val>
    <val key="1440">1 день</val>
    <val key="0">Без усреднения</val>
  </slist>
  <slist name="qxperiod">
    <val key="1h">1 час</val>
    <val key="3h">3 часа</val>
    <val key="6h">6 часов</val>
    <val key="1d">1 день</val>
    <val key="2d">2 дня</val>
    <val key="4d">4 дня</val>
    <val key="7d">Неделя</val>
    <val key="30d">Месяц</val>
  </slist>
)";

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

std::string ListingRows(const std::vector<std::string>& lines) {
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

std::string UsageStatsPage(const std::string&, EnvMap&) {
  std::string page(kListHead);
  const RunResult users = MgrctlUsers();
  CheckRun(users);
  page += ListingRows(OutputLines(users));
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

  std::string page(kReportHead);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) page += '\n';
    page += rows[i];
  }
  page += kReportTail;
  AppendElement(&page, "qxuser", *subject);
  AppendElement(&page, "qxsredperiod", env.Val("PARAM_qxsredperiod"));
  AppendElement(&page, "qxperiod", env.Val("PARAM_qxperiod"));
  page += "</doc>\n";
  return TrimLines(page);
}

}  // namespace qx
