// The host seam: every fixed path, the user database, the host totals and
// the debug port go through the one process-wide Host.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace qx {

/// Fixed absolute paths of the host. Only Host::Path turns them into the
/// path actually opened or run.
namespace paths {
inline constexpr std::string_view kLog = "/var/log/qxplugin.log";
inline constexpr std::string_view kPidFile = "/tmp/myprogram.pid";
inline constexpr std::string_view kPwdFile = "/tmp/myprogram.Pwd";
inline constexpr std::string_view kMgrctl = "/usr/local/mgr5/sbin/mgrctl";
inline constexpr std::string_view kPlugin = "/usr/local/mgr5/addon/qx-isp-plugin";
inline constexpr std::string_view kPluginRelay = "/usr/local/mgr5/addon/qx-isp-plugin-relay";
inline constexpr std::string_view kDescription = "/usr/local/mgr5/etc/xml/ispmgr_mod_qx.xml";
inline constexpr std::string_view kPresetAddonDir = "/usr/local/mgr5/etc/sql/preset.addon/";
/// The panel's skins, which it serves as /manimg/; the plugin's icons are
/// in a folder of their own there.
inline constexpr std::string_view kSkinsDir = "/usr/local/mgr5/skins/";
inline constexpr std::string_view kQxctl = "/usr/sbin/qxctl";
inline constexpr std::string_view kZbrctl = "/usr/sbin/zbrctl";
inline constexpr std::string_view kQxps = "/usr/sbin/qxps";
inline constexpr std::string_view kQxStats = "/usr/sbin/qx-stats";
inline constexpr std::string_view kPasswd = "/etc/passwd";
inline constexpr std::string_view kMeminfo = "/proc/meminfo";
inline constexpr std::string_view kCpuinfo = "/proc/cpuinfo";
}  // namespace paths

/// How looking a user up in the user database ended.
enum class UserLookup { kFound, kUnknown, kUnreadable };

/// What the program touches on the host. The real host has an empty root;
/// the sandbox twin re-roots every fixed path under its root, its own
/// passwd file among them.
struct Host {
  /// Prefix put before every fixed path; empty on the real host.
  std::string root;
  /// TCP port of the debug server.
  int debug_port = 18080;
  /// Who owns the installed plugin: root; the sandbox's own user there.
  uid_t owner = 0;

  /// The path to use for the fixed path `fixed`.
  std::string Path(std::string_view fixed) const { return root + std::string(fixed); }

  /// Looks up `user` in the user database, Path(kPasswd), read directly:
  /// panel users are local users, and a static executable must not load the
  /// host's name service modules. kFound with the home directory in
  /// `*home`; kUnknown or kUnreadable (the database could not be read)
  /// with the reason in `*err`.
  UserLookup LookupHome(const std::string& user, std::string* home, std::string* err) const;
};

/// The process-wide host, set once at start-up before any request work.
const Host& host();
/// Sets the process-wide host.
void SetHost(Host h);

}  // namespace qx
