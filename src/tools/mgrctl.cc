/*
 * Builds mgrctl argument lists, runs them, and cuts printed text into fields. Calls that return a
 * RunResult let the caller see how the run ended, while those that return lines carry no status. A
 * list line goes through ListFields first and each field then through SplitKeyValue; both return
 * views into the caller's text, which must outlive them.
 */
#include "tools/mgrctl.h"

#include "base/host.h"
#include "base/runner.h"
#include "base/text.h"

namespace qx {

namespace {

std::vector<std::string> Mgrctl(std::vector<std::string> args) {
  return RunForLines(host().Path(paths::kMgrctl), args);
}

RunResult MgrctlRun(std::vector<std::string> args) {
  return RunProgram(host().Path(paths::kMgrctl), args);
}

}  // namespace

void SendErrorMsg(const std::string& user, const std::string& text) {
  Mgrctl({"-m", "notify", "notify.post", "user=" + user, "msg=" + text, "level=danger"});
}

RunResult MgrctlExit() { return MgrctlRun({"-m", "ispmgr", "exit"}); }

RunResult MgrctlUsers() {
  return RunProgram(host().Path(paths::kMgrctl), {"-m", "ispmgr", "user"}, nullptr,
                    kUserListLimit);
}

RunResult MgrctlUserEdit(const std::string& user) {
  return RunProgram(host().Path(paths::kMgrctl), {"-m", "ispmgr", "user.edit", "elid=" + user},
                    nullptr, kUserFormLimit);
}

std::vector<std::string> MgrctlPresetEdit(const std::string& preset) {
  return Mgrctl({"-m", "ispmgr", "preset.edit", "elid=" + preset});
}

std::vector<std::string> MgrctlWebdomains() { return Mgrctl({"-m", "ispmgr", "webdomain"}); }

bool SplitKeyValue(std::string_view field, KeyValue* kv) {
  // Later "=" signs stay in the value: "a=b=c" gives "a" and "b=c". Without any "=", *kv is left
  // untouched.
  const size_t eq = field.find('=');
  if (eq == std::string_view::npos) return false;
  *kv = {field.substr(0, eq), field.substr(eq + 1)};
  return true;
}

std::vector<std::string_view> ListFields(std::string_view line) {
  std::vector<std::string_view> fields;
  // npos means no field is open. For "ab c", the space at 2 closes "ab" and the end of the line
  // closes "c".
  size_t start = std::string_view::npos;
  for (size_t i = 0; i < line.size();) {
    uint32_t cp;
    const int len = DecodeRune(line.substr(i), &cp);
    if (len > 0 && IsUnicodeSpace(cp)) {
      if (start != std::string_view::npos) fields.push_back(line.substr(start, i - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = i;
    }
    // An undecodable byte still advances i by one, so the loop ends.
    i += len > 0 ? len : 1;
  }
  if (start != std::string_view::npos) fields.push_back(line.substr(start));
  return fields;
}

}  // namespace qx
