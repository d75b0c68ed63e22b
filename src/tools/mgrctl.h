// Calls of the panel's control utility mgrctl: one function per call the
// plugin makes, each with its exact argument vector.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/runner.h"

namespace qx {

/// The most of the panel's user list that is read: less than kOutputLimit,
/// since the list becomes a page whose text can be several times as long
/// (every "&" escaped). A list of 10,000 users is about 0.6 MB with the
/// fields the plugin reads.
inline constexpr OutputLimit kUserListLimit = {.bytes = size_t{8} << 20, .lines = 200'000};

/// The most of a user's form that is read: a form of some hundred fields
/// is a few KB, and the forms of eight users are read at once while a
/// preset is applied.
inline constexpr OutputLimit kUserFormLimit = {.bytes = size_t{1} << 20, .lines = 100'000};

/// Sends `text` to the panel notifications of `user` (level danger).
/// The output is ignored.
void SendErrorMsg(const std::string& user, const std::string& text);

/// Asks the panel to restart, so that it reloads its plugin descriptions.
RunResult MgrctlExit();

/// The panel's user list: one line per user, key=value fields.
RunResult MgrctlUsers();

/// The panel's user form for `user`: key=value lines.
RunResult MgrctlUserEdit(const std::string& user);

/// The panel's preset form for `preset`: key=value lines.
std::vector<std::string> MgrctlPresetEdit(const std::string& preset);

/// The panel's web-domain list: one line per site, key=value fields.
std::vector<std::string> MgrctlWebdomains();

/// One key=value field of the utility's output.
struct KeyValue {
  std::string_view key;
  std::string_view value;
};

/// Splits `field` at its first "="; false when it has none.
bool SplitKeyValue(std::string_view field, KeyValue* kv);

/// The runs of non-white-space characters of one line of a list output
/// (users, web domains), in order. A byte that is not valid UTF-8 counts
/// as part of a field.
std::vector<std::string_view> ListFields(std::string_view line);

}  // namespace qx
