// The form element writer: the elements of the panel's form language that
// the plugin inserts, each marked as the plugin's with tervalion="yes".

#include <charconv>

#include "xmlpipe/xml_writer.h"

namespace qx {

namespace {

/// Marks an element as the plugin's own, so that a later pass can find and
/// drop it.
constexpr Attr kMarker = {"tervalion", "yes"};

/// Decimal text of `v`: a minus sign when negative, no leading zeros.
std::string Decimal(int64_t v) {
  // The longest value, -9223372036854775808, takes 20 characters, so the conversion always fits.
  char buf[24];
  // to_chars writes no terminating zero; the returned ptr marks the end of the text.
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

}  // namespace

std::optional<OpenElement> XmlWriter::Start(std::string_view element, std::string_view name,
                                            const AttrMap& attrs) {
  // The marker comes first, then the name, then attrs in the map's key order, so {type, b} is
  // written as b, type. The list refers to the caller's strings, which outlive the WriteStart
  // call.
  std::vector<Attr> list;
  list.reserve(2 + attrs.size());
  list.push_back(kMarker);
  if (!name.empty()) list.push_back({"name", name});
  for (const auto& [key, value] : attrs) list.push_back({key, value});
  // The empty handle carries the refusal on: End returns false for it and writes nothing.
  if (!WriteStart(element, list)) return std::nullopt;
  return OpenElement{std::string(element)};
}

bool XmlWriter::End(const std::optional<OpenElement>& handle) {
  return handle && WriteEnd(handle->name);
}

bool XmlWriter::StartWithEnd(std::string_view element, std::string_view name,
                             const AttrMap& attrs) {
  return End(Start(element, name, attrs));
}

bool XmlWriter::StartWithBody(std::string_view element, std::string_view text,
                              const AttrMap& attrs) {
  const std::optional<OpenElement> handle = Start(element, "", attrs);
  WriteText(text);
  return End(handle);
}

bool XmlWriter::Msg(std::string_view name, std::string_view text) {
  const std::optional<OpenElement> handle = Start("msg", name);
  WriteText(text);
  return End(handle);
}

bool XmlWriter::Field(std::string_view name, FieldFlags flags, const ContentWriter& content) {
  AttrMap attrs;
  if (flags & kFieldExpert) attrs["experience"] = "expert";
  if (flags & kFieldNoName) attrs["noname"] = "yes";
  const std::optional<OpenElement> handle = Start("field", name, attrs);
  // When content fails, no end tag is written and the field stays open, so a caller that gets
  // false should not go on as if the element were complete.
  if (!handle || !content(*this)) return false;
  return End(handle);
}

bool XmlWriter::Page(std::string_view name, const ContentWriter& content) {
  const std::optional<OpenElement> handle = Start("page", name);
  if (!handle || !content(*this)) return false;
  return End(handle);
}

bool XmlWriter::CheckBox(std::string_view name, FieldFlags flags) {
  // The lambda may capture by reference because Field runs it before returning. The field and its
  // input get the same name; kFieldSetValues acts on the input alone, while Field itself handles
  // the other two flags.
  return Field(name, flags, [&](XmlWriter& enc) {
    AttrMap attrs = {{"type", "checkbox"}};
    if (flags & kFieldSetValues) attrs["setvalues"] = "yes";
    return enc.StartWithEnd("input", name, attrs);
  });
}

bool XmlWriter::SliderValue(std::string_view element, int64_t min, int64_t max, int64_t step,
                            int64_t value) {
  return StartWithBody(element, Decimal(value), SliderAttrs(min, max, step));
}

// The result is a map, so the output order is max, min, step, whatever the order here.
AttrMap SliderAttrs(int64_t min, int64_t max, int64_t step) {
  return {{"min", Decimal(min)}, {"max", Decimal(max)}, {"step", Decimal(step)}};
}

bool XmlWriter::SlistValue(std::string_view name, const std::vector<std::string>& items) {
  const std::optional<OpenElement> handle = Start("slist", name);
  // Without this return the values would be written even though their list had been refused.
  if (!handle) return false;
  for (const std::string& item : items) {
    // Each item serves as both key and text. A refusal ends the list at once and leaves slist
    // open.
    if (!StartWithBody("val", item, {{"key", item}})) return false;
  }
  return End(handle);
}

}  // namespace qx
