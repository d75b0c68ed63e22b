#include "tools/mgrctl.h"

#include "app/host.h"
#include "app/runner.h"

namespace qx {

namespace {

std::vector<std::string> Mgrctl(std::vector<std::string> args) {
  return runCmd(host().Path(paths::kMgrctl), args);
}

}  // namespace

bool SendErrorMsg(const std::string& user, const std::string& text) {
  Mgrctl({"-m", "notify", "notify.post", "user=" + user, "msg=" + text, "level=danger"});
  return true;
}

void MgrctlExit() { Mgrctl({"-m", "ispmgr", "exit"}); }

std::vector<std::string> MgrctlUsers() { return Mgrctl({"-m", "ispmgr", "user"}); }

std::vector<std::string> MgrctlUserEdit(const std::string& user) {
  return Mgrctl({"-m", "ispmgr", "user.edit", "elid=" + user});
}

std::vector<std::string> MgrctlPresetEdit(const std::string& preset) {
  return Mgrctl({"-m", "ispmgr", "preset.edit", "elid=" + preset});
}

std::vector<std::string> MgrctlWebdomains() { return Mgrctl({"-m", "ispmgr", "webdomain"}); }

}  // namespace qx
