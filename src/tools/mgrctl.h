// Calls of the panel's control utility mgrctl: one function per call the
// plugin makes, each with its exact argument vector.
#pragma once

#include <string>
#include <vector>

namespace qx {

/// Sends `text` to the panel notifications of `user` (level danger).
/// The output is ignored; always true.
bool SendErrorMsg(const std::string& user, const std::string& text);

/// Asks the panel to restart, so that it reloads its plugin descriptions.
void MgrctlExit();

/// The panel's user list: one line per user, key=value fields.
std::vector<std::string> MgrctlUsers();

/// The panel's user form for `user`: key=value lines.
std::vector<std::string> MgrctlUserEdit(const std::string& user);

/// The panel's preset form for `preset`: key=value lines.
std::vector<std::string> MgrctlPresetEdit(const std::string& preset);

/// The panel's web-domain list: one line per site, key=value fields.
std::vector<std::string> MgrctlWebdomains();

}  // namespace qx
