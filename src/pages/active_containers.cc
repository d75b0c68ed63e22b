#include "pages/active_containers.h"

#include "base/text.h"
#include "pages/list_inserts.h"
#include "pages/page_text.h"
#include "pages/pages_phrases.h"
#include "tools/qx_tools.h"

namespace qx {

namespace {

/// The container view from its metadata up to its messages' title.
constexpr std::string_view kContainerMetadata =
    R"(  <metadata type="list" name="showactiveqx" key="ID" autoupdate="11">
    <toolbar>
      <toolbtn func="showactiveqx" type="edit" img="t-editlist" nogroupedi="yes" name="edit" default="yes" notext="yes"></toolbtn>
      <toolbtn func="journal.stat" type="list" img="t-credit" name="report"></toolbtn>
      <toolbtn func="journal.filter" type="new" img="t-filter" name="filter"></toolbtn>
    </toolbar>
    <coldata>
      <col name="ID" type="data" sorted="no"/>
      <col name="PNO" type="data" sorted="no"/>
      <col name="COM" type="data" sorted="no"/>
      <col name="PID" type="data" sorted="no"/>
      <col name="CPU" type="data" sorted="no"/>
      <col name="MEM" type="data" sorted="no"/>
      <col name="VMEM" type="data" sorted="no"/>
    </coldata>
  </metadata>
  <messages name="showactiveqx">
    <msg name="title">)";

/// The container view's messages after the title: the columns, named as
/// the tool names them, and the edit button.
/// The captions of the container view's columns.
constexpr Caption kContainerColumns[] = {
    {R"(    <msg name="ID">)", PagesPhrase::kColumnContainer},
    {R"(    <msg name="PNO">)", PagesPhrase::kColumnNumber},
    {R"(    <msg name="COM">)", PagesPhrase::kColumnCommand},
    {R"(    <msg name="PID">)", PagesPhrase::kColumnPid},
    {R"(    <msg name="CPU">)", PagesPhrase::kColumnCpu},
    {R"(    <msg name="MEM">)", PagesPhrase::kColumnMemory},
    {R"(    <msg name="VMEM">)", PagesPhrase::kColumnVirtualMemory},
};

/// The ID line of a process row that is not a container's first row.
constexpr std::string_view kEmptyId = "<ID></ID>";

/// `text` with every occurrence of `from`, left to right and without
/// overlap, replaced by `to`.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  for (;;) {
    const size_t at = text.find(from);
    out += text.substr(0, at);
    if (at == std::string_view::npos) return out;
    out += to;
    text.remove_prefix(at + from.size());
  }
}

}  // namespace

std::string SelectContainerRows(const std::vector<std::string>& lines, std::string_view id) {
  std::string target = "<ID>" + std::string(id) + "</ID>";
  bool cut = false;     // a row with another ID followed the container: select nothing more
  bool row = false;     // the current row is selected
  bool follow = false;  // the container's first row has been found
  std::string block, selected;
  for (const std::string& line : lines) {
    const std::string_view t = TrimSpace(line);
    if (t == "<elem>") {
      block = line;
      row = false;
    } else if (!cut && t == target) {
      block += line;
      if (target != kEmptyId) follow = true;
      row = true;
      target = kEmptyId;
    } else if (t == "</elem>") {
      block += line;
      if (row) {
        selected += block;
        selected += '\n';
      }
      row = false;
      block.clear();
    } else {
      if (follow && t.find("<ID>") != std::string_view::npos) {
        row = false;
        follow = false;
        cut = true;
      }
      block += line;
    }
  }
  return selected;
}

std::string ActiveContainersPage(const std::string&, EnvMap& env) {
  std::string page;
  if (env.Is("AUTH_USER", "root") && env.Empty("PARAM_elid")) {
    for (const std::string& line : QxpsOverview()) {
      page += line;
      page += '\n';
    }
  } else {
    const std::string& id = env.Val("PARAM_elid");
    page = PageStart("showactiveqx", env.lang);
    page += kContainerMetadata;
    page += Say(PagesPhrase::kContainersTitle, env.lang);
    page += "</msg>\n";
    AppendCaptions(&page, kContainerColumns, "</msg>\n", env.lang);
    page += R"(    <msg name="short_edit">)";
    page += Say(PagesPhrase::kProcessesButton, env.lang);
    page += "</msg>\n  </messages>\n";
    page += SelectContainerRows(QxpsContainer(id), id);
    page += "</doc>";
  }
  page = ReplaceAll(page, R"(autoupdate="10")", R"(key="ID" autoupdate="11")");
  page = ReplaceAll(page, "</messages>",
                    R"(<msg name="short_edit">)" +
                        std::string(Say(PagesPhrase::kProcessesButton, env.lang)) +
                        "</msg></messages>");
  return PeriodListInserts(std::move(page), env, "metadata");
}

}  // namespace qx
