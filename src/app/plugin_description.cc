#include "app/plugin_description.h"

#include "base/host.h"
#include "base/text.h"
#include "xmlpipe/xml_reader.h"

namespace qx {

namespace {

/// The panel's URL of its skins folder.
constexpr std::string_view kSkinsUrl = "/manimg/";

/// An element open while the description is read: the menu entry it is,
/// or, for the mainmenu or modernmenu element that holds a menu, the menu
/// that was read before it.
struct Open {
  std::string name;
  MenuNode* node = nullptr;
  bool menu_root = false;
  int menu_before = -1;
};

}  // namespace

bool ReadPluginDescription(std::string_view text, std::string_view handler,
                           PluginDescription* description) {
  PluginDescription& d = *description;
  d = {};
  XmlReader reader(text);
  std::vector<Open> open;
  bool in_handler = false;
  // The menu being read, as an index into d.menus. Entries are added only
  // right under the element that holds it or under an entry read, so no
  // entry open in `open` is ever moved.
  int menu = -1;
  for (;;) {
    if (!reader.Next()) return false;
    const Token& t = reader.Current();
    if (t.kind == TokenKind::kNone) return true;
    if (t.kind == TokenKind::kEndElement) {
      if (t.name == "handler") in_handler = false;
      if (open.back().menu_root) menu = open.back().menu_before;
      open.pop_back();
      continue;
    }
    if (t.kind != TokenKind::kStartElement) continue;
    const Open* parent = open.empty() ? nullptr : &open.back();
    const std::string_view parent_name = parent != nullptr ? parent->name : std::string_view();
    const std::string_view name = t.Attribute("name");
    Open here{std::string(t.name)};
    if (t.name == "handler" && name == handler) d.has_handler = in_handler = true;
    if (in_handler && parent_name == "handler" && t.name == "func") d.funcs.emplace_back(name);
    if (in_handler && parent_name == "handler" && t.name == "event") {
      d.events.emplace_back(name);
      d.events_after = d.events_after && t.Attribute("after") == "yes";
    }
    const bool classic = t.name == "mainmenu" && menu < 0;
    const bool modern = t.name == "modernmenu" && parent != nullptr && parent->menu_root &&
                        !d.menus[menu].modern;
    if (classic || modern) {
      d.menus.push_back({classic ? std::string(t.Attribute("level")) : d.menus[menu].level,
                         modern,
                         {}});
      here.menu_root = true;
      here.menu_before = menu;
      menu = static_cast<int>(d.menus.size()) - 1;
    }
    if (t.name == "node" && parent != nullptr && (parent->menu_root || parent->node != nullptr)) {
      std::vector<MenuNode>& nodes = parent->menu_root ? d.menus[menu].nodes : parent->node->nodes;
      nodes.push_back({std::string(name), std::string(t.Attribute("customicon")), {}});
      here.node = &nodes.back();
    }
    open.push_back(here);
  }
}

std::string IconFile(std::string_view icon) {
  if (!icon.starts_with(kSkinsUrl)) return {};
  const std::string_view rest = icon.substr(kSkinsUrl.size());
  for (const std::string_view part : Split(rest, '/'))
    if (part.empty() || part == "." || part == "..") return {};
  return std::string(paths::kSkinsDir) + std::string(rest);
}

}  // namespace qx
