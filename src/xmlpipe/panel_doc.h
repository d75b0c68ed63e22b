// Generates panel-like XML documents of a chosen size for the re-encoder's
// benchmarks: a form with nested pages and fields, a long user list with
// attributes, Cyrillic text and entities, and a messages section.
#pragma once

#include <cstddef>
#include <string>

namespace qx {

/// A panel-like document of at least `bytes` bytes (one list row more).
inline std::string PanelDocument(size_t bytes) {
  std::string doc =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<doc lang=\"ru\" func=\"user.edit\" binary=\"/ispmgr\" host=\"https://panel.example:1500\">"
      "<saved_filters/><elid>web1</elid><plid/>"
      "<metadata name=\"user.edit\" type=\"form\"><form>"
      "<page name=\"main\"><field name=\"name\"><input type=\"text\" name=\"name\" required=\"yes\"/>"
      "</field><field name=\"fullname\"><input type=\"text\" name=\"fullname\"/></field></page>"
      "<page name=\"access\"><field name=\"limit_ssl\"><input type=\"checkbox\" name=\"limit_ssl\"/>"
      "</field></page></form></metadata>";
  for (size_t i = 0; doc.size() < bytes; ++i) {
    const std::string n = std::to_string(i);
    doc += "<elem><name>web" + n + "</name>";
    doc += "<fullname>Пользователь №" + n + " &amp; «Компания» &lt;ООО&gt;</fullname>";
    doc += "<ip addr=\"10.0." + std::to_string(i % 256) + ".1\" note=\"основной &quot;IP&quot;\">";
    doc += "<v>10.0." + std::to_string(i % 256) + ".1</v></ip>";
    doc += "<quota used=\"" + std::to_string(i * 7 % 5000) + "\" limit=\"5000\"/>";
    doc += "<comment><![CDATA[Заметка <" + n + "> & прочее]]></comment>";
    doc += "<active>on</active></elem>";
  }
  doc +=
      "<messages name=\"user.edit\"><msg name=\"title\">Пользователь</msg>"
      "<msg name=\"hint_name\">Имя пользователя в системе &amp; панели</msg></messages></doc>\n";
  return doc;
}

}  // namespace qx
