// The listing is read with simdjson's on-demand API, straight from the
// buffer the tool's output was read into: every form request reads the
// whole listing, which grows with the number of users on the host. The
// on-demand reader checks each value's type as it is asked for, which
// gives the strict typing for free; each row is handed out as soon as it
// is read, so nothing grows with the listing.
#include "limits/listing.h"

#include <simdjson.h>

#include "limits/limit_table.h"

namespace qx {

namespace {

static_assert(kListingPadding == simdjson::SIMDJSON_PADDING);

using simdjson::ondemand::value;

/// Stores the integer `v` in `*out`. A null leaves `*out` as it is; any
/// other non-integer fails. (A failed get leaves the value unread, so the
/// usual case costs one look.)
bool ReadInt(value v, int64_t* out) {
  if (v.get_int64().get(*out) == simdjson::SUCCESS) return true;
  bool null = false;
  return v.is_null().get(null) == simdjson::SUCCESS && null;
}

/// Stores the text `v` in `*out`, unescaped. A null leaves `*out` as it is.
bool ReadString(value v, std::string* out) {
  std::string_view text;
  if (v.get_string().get(text) == simdjson::SUCCESS) {
    out->assign(text);
    return true;
  }
  bool null = false;
  return v.is_null().get(null) == simdjson::SUCCESS && null;
}

/// The key of `field`, unescaped. Most keys hold no escape: those are
/// taken as they stand in the text, which the parser has already checked.
bool Key(simdjson::ondemand::field& field, std::string_view* key) {
  const char* raw = field.key().raw();
  size_t n = 0;
  while (raw[n] != '"' && raw[n] != '\\') ++n;
  if (raw[n] == '"') {
    *key = std::string_view(raw, n);
    return true;
  }
  return field.unescaped_key().get(*key) == simdjson::SUCCESS;
}

/// Reads the member `key` of a row: "Id", "Uname" or the key of a limit;
/// other keys are skipped.
bool ReadRowMember(std::string_view key, value v, ListingRow* row) {
  for (size_t i = 0; i < kLimitCount; ++i) {
    if (key == kLimits[i].listing_key) return ReadInt(v, &row->limits[i]);
  }
  if (key == "Id") return ReadInt(v, &row->id);
  if (key == "Uname") return ReadString(v, &row->uname);
  return true;
}

/// Reads one row object into `*row`, which starts all zero; a null row
/// stays so.
bool ReadRow(value v, ListingRow* row) {
  row->id = 0;
  row->limits = {};
  row->uname.clear();
  simdjson::ondemand::object obj;
  if (v.get_object().get(obj) != simdjson::SUCCESS) {
    bool null = false;
    return v.is_null().get(null) == simdjson::SUCCESS && null;
  }
  for (auto member : obj) {
    if (member.error() != simdjson::SUCCESS) return false;
    simdjson::ondemand::field& field = member.value_unsafe();
    std::string_view key;
    if (!Key(field, &key) || !ReadRowMember(key, field.value(), row)) return false;
  }
  return true;
}

/// Hands the rows of the array `v` to `*reader`; a null hands none and
/// keeps those handed before.
bool ReadRows(value v, ListingSink* reader) {
  bool null = false;
  if (v.is_null().get(null) != simdjson::SUCCESS) return false;
  if (null) return true;
  simdjson::ondemand::array arr;
  if (v.get_array().get(arr) != simdjson::SUCCESS) return false;
  reader->Restart();
  ListingRow row;  // one for all: its name's storage is reused
  for (auto element : arr) {
    value item;
    if (element.get(item) != simdjson::SUCCESS || !ReadRow(item, &row)) return false;
    reader->Row(row);
  }
  return true;
}

bool Decode(const simdjson::padded_string_view json, ListingSink* reader) {
  simdjson::ondemand::parser parser;
  simdjson::ondemand::document doc;
  if (parser.iterate(json).get(doc) != simdjson::SUCCESS) return false;
  bool null = false;
  if (doc.is_null().get(null) != simdjson::SUCCESS) return false;
  if (null) return true;
  simdjson::ondemand::object obj;
  if (doc.get_object().get(obj) != simdjson::SUCCESS) return false;
  for (auto member : obj) {
    if (member.error() != simdjson::SUCCESS) return false;
    simdjson::ondemand::field& field = member.value_unsafe();
    std::string_view key;
    if (!Key(field, &key)) return false;
    std::string err;  // "err" is read for its type only
    if (key == "err" && !ReadString(field.value(), &err)) return false;
    if (key == "data" && !ReadRows(field.value(), reader)) return false;
  }
  // The object must be all there is: past it lies only the end.
  return doc.current_location().error() == simdjson::OUT_OF_BOUNDS;
}

}  // namespace

bool DecodeListing(std::string_view json, size_t capacity, ListingSink* reader) {
  if (capacity >= json.size() && capacity - json.size() >= kListingPadding)
    return Decode(simdjson::padded_string_view(json.data(), json.size(), capacity), reader);
  const simdjson::padded_string copy(json);
  return Decode(copy, reader);
}

}  // namespace qx
