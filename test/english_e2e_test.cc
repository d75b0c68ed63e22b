// A panel in English gets English: every form, page, error document and
// notification of the plugin, served end to end for a document whose root
// says lang="en", holds no Cyrillic letter but the data it was given; the
// same request from a Russian panel speaks Russian.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "test_host.h"

namespace qx::testing {
namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

const char kListing[] =
    R"({"err":"","data":[)"
    R"({"Id":0,"Cpu":150,"Pmem":1073741824,"Smem":536870912,"Nproc":64,"Uname":"default"},)"
    R"({"Id":1001,"Cpu":0,"Pmem":2147483648,"Smem":1,"Nproc":-1,"Uname":"web1"}]})";

/// A full name from the panel: data, shown as it is in either language.
const char kFullName[] = "Пётр";

/// A form as an English or Russian panel sends it: LANG stands for the
/// language, ANCHOR for the page before which the limits page goes.
std::string Form(std::string_view func, std::string_view anchor) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><doc lang=\"LANG\" func=\"" +
         std::string(func) + "\"><metadata name=\"" + std::string(func) +
         "\" type=\"form\"><form><page name=\"main\"><field name=\"name\"/></page><page name=\"" +
         std::string(anchor) + "\"/></form></metadata><messages name=\"" + std::string(func) +
         "\"><msg name=\"title\">Title</msg></messages></doc>";
}

/// A list page as the panel sends it.
const char kList[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><doc lang=\"LANG\" func=\"list\">"
    "<metadata name=\"list\" type=\"list\"></metadata></doc>";

struct Scenario {
  const char* what;
  const char* action;
  const char* level;  // AUTH_LEVEL of root
  Params params;
  std::string doc;
  /// Makes tools fail: its rules come before the host's own.
  std::function<void(TestHost&)> failing;
  /// Changes the host after it is set up.
  std::function<void(TestHost&)> after;
  /// What the English answer or notification says, in part.
  std::vector<std::string> english;
  /// The answer is a document of the plugin's, the panel's or an error
  /// document, naming its language; not the tool's own overview.
  bool names_lang = true;
};

/// The host of every scenario: web1 (isolated, a user of the preset basic,
/// owner of example.com), the defaults, the preset addon files, the
/// statistics and container tools.
void SetUpHost(TestHost& host) {
  host.Answer("zbrctl", {"--show-mode"}, "disabled by default\n");
  host.Answer("zbrctl", {"--show-user-status", "web1"}, "enabled\n");
  host.Answer("zbrctl", {"--show-user-status"}, "disabled\n");
  host.Answer("qxctl", {"list-user"}, kListing);
  host.Answer("mgrctl", {"-m", "ispmgr", "user"},
              "name=web1 fullname=" + std::string(kFullName) + " active=on\n");
  host.Answer("mgrctl", {"-m", "ispmgr", "user.edit", "elid=web1"}, "name=web1\npreset=basic\n");
  host.Answer("mgrctl", {"-m", "ispmgr", "webdomain"}, "name=example.com owner=web1\n");
  host.Answer("qx-stats", {}, "<elem><TIME>10:00</TIME><CPU>12</CPU></elem>\n");
  host.Answer("qxps", {"-p"}, "<elem>\n<ID>1001</ID>\n<PID>7</PID>\n</elem>\n");
  host.Answer("qxps", {},
              "<doc><metadata autoupdate=\"10\"></metadata><messages></messages></doc>\n");
  for (const char* user : {"web1", "new1"}) {
    const std::string home = host.Root() + "/home/" + user;
    std::filesystem::create_directories(home);
    host.AddUser(user, home);
  }
  Request init;
  init.args = {"-init"};
  ASSERT_EQ(host.Run(init).status, 0);
}

const Params kCustomSave = {{"REQUEST_METHOD", "POST"}, {"PARAM_sok", "ok"},
                            {"PARAM_qxfs", "on"},       {"PARAM_qxcputype", "Custom"},
                            {"PARAM_qxcpu", "100"},     {"PARAM_qxmemtype", "Unlimited"},
                            {"PARAM_qxswaptype", "Off"}, {"PARAM_qxproctype", "Default"}};

/// `base` and then `more`.
Params With(Params base, const Params& more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

/// Makes `tool` fail for calls beginning with `args`.
std::function<void(TestHost&)> Fails(std::string tool, std::vector<std::string> args,
                                     int status = 1) {
  return [=](TestHost& host) { host.Answer(tool, args, "", status); };
}

std::vector<Scenario> Scenarios() {
  const std::string user_form = Form("user.edit", "access");
  const std::string preset_form = Form("preset.edit", "access");
  const std::string srv_form = Form("srvparam", "logs");
  const std::string site_form = Form("site.edit", "ssl");
  const Params get = {{"REQUEST_METHOD", "GET"}};
  return {
      // The user form.
      {"user form", "user.edit", "30", With(get, {{"PARAM_elid", "web1"}}), user_form, {}, {},
       {"QX limits and isolation", "Enable Zembra isolation", "Default CPU limit: 150%",
        "Swap is off", "Default swap limit: 512 MiB", "name=\"qxmemtype\">Memory<"}},
      {"user saved, limits and switch failed", "user.edit", "30",
       With(kCustomSave, {{"PARAM_elid", "web1"}}), user_form,
       [](TestHost& host) {
         Fails("zbrctl", {"--show-user-status", "web1"})(host);
         Fails("qxctl", {"set-user"})(host);
       },
       {},
       {"Could not apply the QX limits to web1. The Zembra isolation switch for web1 was not "
        "applied: the current isolation status could not be read ("}},
      {"new user, user database unreadable", "user.edit", "30",
       With(kCustomSave, {{"PARAM_name", "new1"}}), user_form, {},
       [](TestHost& host) {
         std::filesystem::remove(host.Path("/etc/passwd"));
         std::filesystem::create_directories(host.Path("/etc/passwd"));
       },
       {"Zembra isolation for new1 was not changed: the user database could not be read ("}},
      {"picked preset not named", "user.edit", "30",
       {{"REQUEST_METHOD", "POST"}, {"PARAM_elid", "web1"}, {"PARAM_sv_field", "preset"}},
       user_form, {}, {}, {"<msg>No preset was chosen.</msg>", "msg=\"Plugin error\""}},
      {"picked preset not whole", "user.edit", "30",
       {{"PARAM_elid", "web1"}, {"PARAM_sv_field", "preset"}, {"PARAM_preset", "basic"}},
       user_form, Fails("mgrctl", {"-m", "ispmgr", "preset.edit"}), {},
       {"<msg>The preset does not hold every QX limit field. Run qx-isp-plugin -init, then save "
        "the preset.</msg>"}},
      {"listing failed", "user.edit", "30", With(get, {{"PARAM_elid", "web1"}}), user_form,
       Fails("qxctl", {"list-user"}), {}, {"<msg>Could not read the QX limits from qxctl.</msg>"}},
      {"document unreadable", "user.edit", "30", With(get, {{"PARAM_elid", "web1"}}),
       "<doc lang=\"LANG\"><page name=\"access\"></doc>", {}, {},
       {"<msg>Could not read the panel's XML document.</msg>"}},
      // The preset form.
      {"preset form", "preset.edit", "30", With(get, {{"PARAM_elid", "basic"}}), preset_form, {},
       {}, {"QX limits and isolation", "Process count is not limited"}},
      {"preset form before -init", "preset.edit", "30", With(get, {{"PARAM_elid", "basic"}}),
       preset_form, {},
       [](TestHost& host) {
         std::filesystem::remove_all(host.Path("/usr/local/mgr5/etc/sql/preset.addon"));
       },
       {"<msg>The QX plugin is not set up. Run qx-isp-plugin -init.</msg>"}},
      {"preset applied, user list failed", "preset.edit", "30",
       With(kCustomSave, {{"PARAM_elid", "basic"}, {"PARAM_apply", "on"}}), preset_form,
       Fails("mgrctl", {"-m", "ispmgr", "user"}), {},
       {"Preset basic was not applied to any user: the panel's user list could not be read ("}},
      {"preset applied, user form failed", "preset.edit", "30",
       With(kCustomSave, {{"PARAM_elid", "basic"}, {"PARAM_apply", "on"}}), preset_form,
       Fails("mgrctl", {"-m", "ispmgr", "user.edit"}), {},
       {"Preset basic was not applied to web1: the user's preset could not be read from the "
        "panel."}},
      // The server settings form.
      {"server form", "srvparam", "30", get, srv_form, {}, {},
       {"QX limits and isolation (global defaults)", "Default memory limit: 1024 MiB"}},
      {"server form saved, mode unknown", "srvparam", "30", kCustomSave, srv_form,
       Fails("zbrctl", {"--show-mode"}), {},
       {"The default Zembra isolation mode was not changed: the current mode could not be read ("}},
      // The site form and the removal of a user.
      {"site without a name", "site.edit", "30", {{"PARAM_sok", "ok"}}, site_form, {}, {},
       {"<msg>No site name was given.</msg>"}},
      {"site without an owner", "site.edit", "30",
       {{"PARAM_sok", "ok"}, {"PARAM_site_name", "unknown.org"}}, site_form, {}, {},
       {"<msg>The owner of the site could not be found.</msg>"}},
      {"site saved, remount failed", "site.edit", "30",
       {{"PARAM_sok", "ok"}, {"PARAM_site_name", "example.com"}}, site_form,
       Fails("zbrctl", {"--remount"}), {}, {"Could not remount the file system of web1 ("}},
      {"site saved, isolation unknown", "site.edit", "30",
       {{"PARAM_sok", "ok"}, {"PARAM_site_owner", "web1"}}, site_form,
       Fails("zbrctl", {"--show-user-status", "web1"}), {},
       {"The file system of web1 was not remounted: its isolation status could not be read ("}},
      {"user removed, limits kept", "user.ondelete", "30", {{"PARAM_user", "web1"}}, kList,
       Fails("qxctl", {"delete-user"}, -9), {}, {"Could not remove the QX limits of user web1 ("}},
      // The plugin's own pages.
      {"statistics list", "showstatqx", "30", {}, kList, {}, {},
       {"Resource usage ", "Detailed report", "<fullname>Пётр</fullname>"}},
      {"statistics list of an ordinary user", "showstatqx", "16", {}, kList, {}, {},
       {"<val msg=\"yes\" key=\"today\">Today</val>", "All time"}},
      {"usage report", "showuserstats", "30", {{"PARAM_elid", "web1"}}, kList, {}, {},
       {"CPU usage", "Averaging period", "<val key=\"60\">1 hour</val>", "Refresh"}},
      {"container", "showactiveqx", "30", {{"PARAM_elid", "1001"}}, kList, {}, {},
       {"Active QX containers", "<msg name=\"ID\">Container</msg>", "<msg name=\"PNO\">#</msg>",
        "<msg name=\"MEM\">Memory, %</msg>", "<msg name=\"VMEM\">Virtual memory</msg>",
        "<msg name=\"short_edit\">Processes</msg>"}},
      {"container overview", "showactiveqx", "30", {}, kList, {}, {},
       {"<msg name=\"short_edit\">Processes</msg></messages>"}, false},
  };
}

/// The notifications that a run sent.
std::string Notices(const TestHost& host) {
  std::string text;
  for (const std::vector<std::string>& call : host.Calls()) {
    if (call.size() == 7 && call[0] == "mgrctl" && call[2] == "notify") text += call[5] + "\n";
  }
  return text;
}

/// `text` without the data that may be Cyrillic in any language.
std::string WithoutData(std::string text) {
  for (size_t at; (at = text.find(kFullName)) != std::string::npos;) {
    text.erase(at, std::string_view(kFullName).size());
  }
  return text;
}

TEST(EnglishPanel, EveryAnswerAndNoticeSpeaksTheDocumentsLanguage) {
  for (const Scenario& s : Scenarios()) {
    for (const std::string lang : {"en", "ru"}) {
      SCOPED_TRACE(std::string(s.what) + ", lang=" + lang);
      TestHost host;
      if (s.failing) s.failing(host);
      SetUpHost(host);
      if (s.after) s.after(host);
      std::filesystem::remove(host.Root() + "/calls");
      Request req;
      req.env = {{"ACTION_NAME", s.action}, {"AUTH_USER", "root"}, {"AUTH_LEVEL", s.level}};
      req.env.insert(req.env.end(), s.params.begin(), s.params.end());
      req.stdin_doc = s.doc;
      req.stdin_doc.replace(req.stdin_doc.find("LANG"), 4, lang);
      const Outcome o = host.Run(req);
      EXPECT_EQ(o.status, 0);
      const std::string said = o.out + "\n" + Notices(host);
      if (s.names_lang) EXPECT_NE(o.out.find("lang=\"" + lang + "\""), std::string::npos) << o.out;
      if (lang == "en") {
        EXPECT_FALSE(HasCyrillic(WithoutData(said))) << said;
        // A notice is sentences, each ending with a full stop.
        std::istringstream notices(Notices(host));
        for (std::string notice; std::getline(notices, notice);)
          EXPECT_TRUE(notice.ends_with('.')) << notice;
        for (const std::string& text : s.english) {
          EXPECT_NE(said.find(text), std::string::npos) << text << "\n" << said;
        }
      } else {
        // The scenario does reach the translated texts.
        EXPECT_TRUE(HasCyrillic(WithoutData(said))) << said;
      }
    }
  }
}

}  // namespace
}  // namespace qx::testing
