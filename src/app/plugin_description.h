// The plugin description, as the panel reads it: the handler with its
// functions and events, and the menus of each access level.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qx {

/// A menu entry: a group or a function, with the entries under it.
struct MenuNode {
  std::string name;
  /// The modern menu's icon, as the panel's URL (customicon); "" for none.
  std::string icon;
  std::vector<MenuNode> nodes;
};

/// The menu of one access level in one of the panel's two menus.
struct Menu {
  std::string level;  ///< mainmenu's level, such as "admin+" or "user"
  /// The modern menu (modernmenu, ispmanager 6's new interface); else the
  /// classic one.
  bool modern = false;
  std::vector<MenuNode> nodes;
};

/// What a plugin description declares.
struct PluginDescription {
  bool has_handler = false;  ///< the handler asked for is there
  std::vector<std::string> funcs;   ///< that handler's functions
  std::vector<std::string> events;  ///< that handler's events
  bool events_after = true;  ///< every one of its events is after="yes"
  std::vector<Menu> menus;
};

/// Reads the description `text`, with the functions and events of the
/// handler named `handler`. False when it is not well-formed XML.
bool ReadPluginDescription(std::string_view text, std::string_view handler,
                           PluginDescription* description);

/// The fixed path of the file that the panel serves for the icon URL
/// `icon`: /manimg/ stands for the panel's skins folder. "" when `icon` is
/// not under /manimg/ or would leave that folder.
std::string IconFile(std::string_view icon);

}  // namespace qx
