// The one pass of a form handler over the panel's document: every token is
// read, the plugin's own elements from an earlier round are dropped, the
// handler's elements are written at the places the stream finds, and
// everything else is re-encoded.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/env_map.h"
#include "forms/forms_phrases.h"
#include "limits/sliders.h"
#include "xmlpipe/token.h"
#include "xmlpipe/xml_writer.h"

namespace qx {

/// What a form handler drops from the panel's document and writes into it.
/// Each writer runs once at most, at the first place of its kind; a
/// document without that place simply goes without it.
struct FormInserts {
  /// Drop an existing page "qxlimits" (the user and preset forms).
  bool drop_limits_page = false;
  /// Sees each token that the limits page and the marked elements left
  /// (in this order); true drops the token. May be empty.
  std::function<bool(const Token&)> drop;
  /// The page before whose start tag `page` writes: "access", "logs".
  std::string_view anchor_page;
  /// Writes the values before the end tag of "doc". False, with the text
  /// of the error document in `*error`, when the request has to end.
  std::function<bool(XmlWriter&, FormsPhrase* error)> values;
  /// Writes the captions before the end tag of the first "messages".
  std::function<void(XmlWriter&)> captions;
  /// Writes the limits page before the start tag of the anchor page; false
  /// when it could not be written.
  std::function<bool(XmlWriter&)> page;
};

/// Streams `doc` once with `form`. True with the re-encoded document in
/// `*out`; false with the text of the error document in `*error`: "Error
/// decoding XML", "Error encoding XML", "Error parsing XML" (the page), or
/// what `values` returned.
bool StreamForm(std::string_view doc, const FormInserts& form, std::string* out,
                FormsPhrase* error);

/// The flags of a form request, taken before the handler changes the map.
struct FormRequest {
  bool submitted;  ///< PARAM_sok is "ok"
  bool get;        ///< REQUEST_METHOD is "GET"
  bool created;    ///< no PARAM_elid: the user or preset is being created
};

/// The flags of the request in `env`.
FormRequest ReadFormRequest(const EnvMap& env);

/// Sets the Value of each of `sliders` whose submitted value ("PARAM_" +
/// Name) is a decimal integer; the others keep theirs.
void TakeSubmittedValues(const EnvMap& env, std::span<LimitSlider> sliders);

/// True when the submitted isolation switch PARAM_qxfs turns isolation,
/// now `on` or not, the other way: "off" while on, "on" while off.
bool IsolationSwitched(const EnvMap& env, bool on);

/// True when the form submitted the isolation switch: PARAM_qxfs is "on"
/// or "off".
bool IsolationSubmitted(const EnvMap& env);

}  // namespace qx
