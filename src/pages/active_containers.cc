#include "pages/active_containers.h"

#include "base/runner.h"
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

/// The captions of the container view's columns, named as the tool names
/// them.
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

/// Replaces every occurrence of `from` in `*text`, left to right and
/// without overlap, by `to`. False, with `*text` as it was, when it would
/// come to more than `max_size` bytes.
bool ReplaceAll(std::string* text, std::string_view from, std::string_view to, size_t max_size) {
  // Counted first, so that nothing larger than the bound is ever made.
  size_t count = 0;
  for (size_t at = 0; (at = text->find(from, at)) != std::string::npos; at += from.size()) ++count;
  const size_t added = count * to.size();
  if (added > max_size || text->size() - count * from.size() > max_size - added) return false;
  if (count == 0) return true;
  std::string out;
  out.reserve(text->size() - count * from.size() + count * to.size());
  std::string_view rest = *text;
  for (;;) {
    const size_t at = rest.find(from);
    out += rest.substr(0, at);
    if (at == std::string_view::npos) break;
    out += to;
    rest.remove_prefix(at + from.size());
  }
  text->swap(out);
  return true;
}

/// The page of the view asked for, undecorated, made of the tool's output
/// lines `lines`.
std::string ViewPage(const EnvMap& env, bool overview, const std::vector<std::string>& lines) {
  std::string page;
  if (overview) {
    for (const std::string& line : lines) {
      page += line;
      page += '\n';
    }
    return page;
  }
  const std::string& id = env.Val("PARAM_elid");
  page = PageStart("showactiveqx", env.lang);
  page += kContainerMetadata;
  page += Say(PagesPhrase::kContainersTitle, env.lang);
  page += "</msg>\n";
  AppendCaptions(&page, kContainerColumns, "</msg>\n", env.lang);
  page += R"(    <msg name="short_edit">)";
  page += Say(PagesPhrase::kProcessesButton, env.lang);
  page += "</msg>\n  </messages>\n";
  page += SelectContainerRows(lines, id);
  page += "</doc>";
  return page;
}

/// Decorates `*page`: the list's key and edit message, and its toolbar.
/// False when it would come to more than kPageLimit.
bool Decorate(std::string* page, const EnvMap& env) {
  return ReplaceAll(page, R"(autoupdate="10")", R"(key="ID" autoupdate="11")", kPageLimit) &&
         ReplaceAll(page, "</messages>",
                    R"(<msg name="short_edit">)" +
                        std::string(Say(PagesPhrase::kProcessesButton, env.lang)) +
                        "</msg></messages>",
                    kPageLimit) &&
         AddListInserts(page, env, "metadata", kPageLimit);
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
  const bool overview = env.Is("AUTH_USER", "root") && env.Empty("PARAM_elid");
  RunResult run = overview ? QxpsOverview() : QxpsContainer(env.Val("PARAM_elid"));
  CheckRun(run);
  std::string page;
  {
    const std::vector<std::string> lines = OutputLines(run);
    std::string().swap(run.output);
    page = ViewPage(env, overview, lines);
  }
  if (Decorate(&page, env)) return page;
  // Larger than the page of any tool that works: the run has failed, and
  // is answered as a failed run is.
  run.error = "its page would pass " + std::to_string(kPageLimit >> 20) + " MiB";
  LogFailedRun("command failed", run);
  page = ViewPage(env, overview, {""});
  Decorate(&page, env);
  return page;
}

}  // namespace qx
