// The form element writer: the elements of the panel's form language that
// the plugin inserts, each marked as the plugin's with tervalion="yes".

#include <charconv>

#include "xmlpipe/encoder.h"

namespace qx {

namespace {

/// Marks an element as the plugin's own, so that a later pass can find and
/// drop it.
constexpr Attr kMarker = {"tervalion", "yes"};

/// Decimal text of `v`: a minus sign when negative, no leading zeros.
std::string Decimal(int64_t v) {
  char buf[24];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

}  // namespace

std::optional<StartHandle> MyEncoder::Start(std::string_view element, std::string_view name,
                                            const SSM& attrs) {
  std::vector<Attr> list;
  list.reserve(2 + attrs.size());
  list.push_back(kMarker);
  if (!name.empty()) list.push_back({"name", name});
  for (const auto& [key, value] : attrs) list.push_back({key, value});
  if (!WriteStart(element, list)) return std::nullopt;
  return StartHandle{std::string(element)};
}

bool MyEncoder::End(const std::optional<StartHandle>& handle) {
  return handle && WriteEnd(handle->name);
}

bool MyEncoder::StartWithEnd(std::string_view element, std::string_view name, const SSM& attrs) {
  return End(Start(element, name, attrs));
}

bool MyEncoder::StartWithBody(std::string_view element, std::string_view text, const SSM& attrs) {
  const std::optional<StartHandle> handle = Start(element, "", attrs);
  WriteText(text);
  return End(handle);
}

bool MyEncoder::Msg(std::string_view name, std::string_view text) {
  const std::optional<StartHandle> handle = Start("msg", name);
  WriteText(text);
  return End(handle);
}

bool MyEncoder::Field(std::string_view name, FieldFlags flags, const ContentWriter& content) {
  SSM attrs;
  if (flags & kFieldExpert) attrs["experience"] = "expert";
  if (flags & kFieldNoName) attrs["noname"] = "yes";
  const std::optional<StartHandle> handle = Start("field", name, attrs);
  if (!handle || !content(*this)) return false;
  return End(handle);
}

bool MyEncoder::Page(std::string_view name, const ContentWriter& content) {
  const std::optional<StartHandle> handle = Start("page", name);
  if (!handle || !content(*this)) return false;
  return End(handle);
}

bool MyEncoder::CheckBox(std::string_view name, FieldFlags flags) {
  return Field(name, flags, [&](MyEncoder& enc) {
    SSM attrs = {{"type", "checkbox"}};
    if (flags & kFieldSetValues) attrs["setvalues"] = "yes";
    return enc.StartWithEnd("input", name, attrs);
  });
}

bool MyEncoder::SliderValue(std::string_view element, int64_t min, int64_t max, int64_t step,
                            int64_t value) {
  return StartWithBody(element, Decimal(value), SliderAttrs(min, max, step));
}

SSM SliderAttrs(int64_t min, int64_t max, int64_t step) {
  return {{"min", Decimal(min)}, {"max", Decimal(max)}, {"step", Decimal(step)}};
}

bool MyEncoder::SlistValue(std::string_view name, const std::vector<std::string>& items) {
  const std::optional<StartHandle> handle = Start("slist", name);
  if (!handle) return false;
  for (const std::string& item : items) {
    if (!StartWithBody("val", item, {{"key", item}})) return false;
  }
  return End(handle);
}

}  // namespace qx
