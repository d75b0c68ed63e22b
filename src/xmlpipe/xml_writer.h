// XmlWriter: writes a token stream back out as indented XML text, and the
// elements of the panel's form language.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "xmlpipe/token.h"

namespace qx {

class XmlWriter;

/// Extra attributes of one element written by the form element writer:
/// attribute name to value, written in the map's order.
using AttrMap = std::map<std::string, std::string>;

/// Flag word of Field and CheckBox; bits not named here belong to their
/// callers and are ignored by the writer.
using FieldFlags = uint16_t;
/// Field: "experience"="expert" on the field element.
constexpr FieldFlags kFieldExpert = 0x0001;
/// CheckBox (and slider writers): "setvalues"="yes" on the input element.
constexpr FieldFlags kFieldSetValues = 0x0002;
/// Field: "noname"="yes" on the field element.
constexpr FieldFlags kFieldNoName = 0x0010;

/// What Start returns on success: the element it opened.
struct OpenElement {
  std::string name;
};

/// Writes the inner elements of a field or page through the writer it is
/// given; returns true when every write succeeded.
using ContentWriter = std::function<bool(XmlWriter&)>;

/// Re-encodes one document into an in-memory buffer: one declaration
/// first, then the tokens it is given, indented by two spaces per open
/// element, never in the self-closing form, escaped for XML. It refuses a
/// start tag without a name and an end tag that does not close the
/// innermost open element; nothing is written for a refused token.
class XmlWriter {
 public:
  /// Writes `t`, or drops it when it is blank character data or a
  /// processing instruction after the first; writes the declaration before
  /// the first token unless that token is a processing instruction itself.
  /// False when the writer refused a write.
  bool Encode(const Token& t);

  /// The output written so far with leading and trailing white space
  /// removed. Hands the buffer over: the writer is done afterwards.
  std::string ToPrettyString();

  /// Makes room for an output of `bytes` bytes, so that it need not be
  /// moved while it grows.
  void Reserve(size_t bytes);

  // The form element writer: every element carries the marker attribute
  // tervalion="yes" first. These write directly, not through Encode: no
  // declaration is added and no text is dropped. Each returns false (or no
  // handle) at the first refused write and leaves open what it opened.

  /// Writes the start tag of `element` with the marker, "name"=`name` when
  /// `name` is not empty, then `attrs`.
  std::optional<OpenElement> Start(std::string_view element, std::string_view name,
                                   const AttrMap& attrs = {});
  /// Writes the end tag for `handle`; false when there is no handle.
  bool End(const std::optional<OpenElement>& handle);
  /// An empty element: Start followed at once by End.
  bool StartWithEnd(std::string_view element, std::string_view name, const AttrMap& attrs = {});
  /// An element without a name attribute holding `text`.
  bool StartWithBody(std::string_view element, std::string_view text, const AttrMap& attrs = {});
  /// A "msg" element named `name` holding `text`.
  bool Msg(std::string_view name, std::string_view text);
  /// A "field" element named `name` with the attributes of `flags`, whose
  /// inner elements `content` writes.
  bool Field(std::string_view name, FieldFlags flags, const ContentWriter& content);
  /// A "page" element named `name` whose inner elements `content` writes.
  bool Page(std::string_view name, const ContentWriter& content);
  /// A field holding a check box input of the same name.
  bool CheckBox(std::string_view name, FieldFlags flags);
  /// An element `element` with "min", "max" and "step" holding `value`.
  bool SliderValue(std::string_view element, int64_t min, int64_t max, int64_t step,
                   int64_t value);
  /// An "slist" element named `name` with one "val" element per item.
  bool SlistValue(std::string_view name, const std::vector<std::string>& items);

 private:
  /// Writes a start tag on a new, indented line; refuses an empty name.
  bool WriteStart(std::string_view name, std::span<const Attr> attrs);
  /// Writes the end tag of the innermost open element, which must be
  /// `name`; in place or on a line of its own.
  bool WriteEnd(std::string_view name);
  /// Writes `text` escaped as character data.
  void WriteText(std::string_view text);

  /// The output document.
  std::string out_;
  /// Whether the declaration (or the input's first processing
  /// instruction) has been written.
  bool declaration_written_ = false;
  /// Names of the open elements, back to back; `open_ends_` holds where
  /// each one ends.
  std::string open_names_;
  std::vector<size_t> open_ends_;
  /// No start tag has been written yet: the first needs no line break.
  bool first_tag_ = true;
  /// No element was started since the innermost open element's own start
  /// tag, so its end tag follows directly.
  bool indented_in_ = false;
};

/// The attributes "min", "max" and "step" of a slider element.
AttrMap SliderAttrs(int64_t min, int64_t max, int64_t step);

}  // namespace qx
