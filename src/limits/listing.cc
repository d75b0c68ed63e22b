// The listing is read with simdjson's on-demand API: every form request
// reads the whole listing, which grows with the number of users on the
// host, and the on-demand reader checks each value's type as it is asked
// for, which gives the strict typing for free.
#include "limits/listing.h"

#include <simdjson.h>

namespace qx {

namespace {

using simdjson::ondemand::value;

/// Stores the integer `v` in `*out`. A null leaves `*out` as it is; any
/// other non-integer fails.
bool ReadInt(value v, int64_t* out) {
  bool null = false;
  if (v.is_null().get(null) != simdjson::SUCCESS) return false;
  return null || v.get_int64().get(*out) == simdjson::SUCCESS;
}

/// Stores the text `v` in `*out`, unescaped. A null leaves `*out` as it is.
bool ReadString(value v, std::string* out) {
  bool null = false;
  if (v.is_null().get(null) != simdjson::SUCCESS) return false;
  if (null) return true;
  std::string_view text;
  if (v.get_string().get(text) != simdjson::SUCCESS) return false;
  out->assign(text);
  return true;
}

/// Reads the member `key` of a row; other keys are skipped.
bool ReadRowMember(std::string_view key, value v, QXUserData* row) {
  if (key == "Id") return ReadInt(v, &row->Id);
  if (key == "Cpu") return ReadInt(v, &row->Cpu);
  if (key == "Pmem") return ReadInt(v, &row->Pmem);
  if (key == "Smem") return ReadInt(v, &row->Smem);
  if (key == "Nproc") return ReadInt(v, &row->Nproc);
  if (key == "Uname") return ReadString(v, &row->Uname);
  return true;
}

/// Reads one row object into `*row`; a null row stays all zero.
bool ReadRow(value v, QXUserData* row) {
  bool null = false;
  if (v.is_null().get(null) != simdjson::SUCCESS) return false;
  if (null) return true;
  simdjson::ondemand::object obj;
  if (v.get_object().get(obj) != simdjson::SUCCESS) return false;
  for (auto member : obj) {
    simdjson::ondemand::field field;
    std::string_view key;
    if (std::move(member).get(field) != simdjson::SUCCESS ||
        field.unescaped_key().get(key) != simdjson::SUCCESS ||
        !ReadRowMember(key, field.value(), row))
      return false;
  }
  return true;
}

/// Replaces `*rows` with the rows of the array `v`; a null keeps them.
bool ReadRows(value v, std::vector<QXUserData>* rows) {
  bool null = false;
  if (v.is_null().get(null) != simdjson::SUCCESS) return false;
  if (null) return true;
  simdjson::ondemand::array arr;
  if (v.get_array().get(arr) != simdjson::SUCCESS) return false;
  rows->clear();
  for (auto element : arr) {
    value row;
    if (element.get(row) != simdjson::SUCCESS || !ReadRow(row, &rows->emplace_back())) return false;
  }
  return true;
}

bool Decode(std::string_view json, QXResponse* out) {
  const simdjson::padded_string padded(json);
  simdjson::ondemand::parser parser;
  simdjson::ondemand::document doc;
  if (parser.iterate(padded).get(doc) != simdjson::SUCCESS) return false;
  bool null = false;
  if (doc.is_null().get(null) != simdjson::SUCCESS) return false;
  if (null) return true;
  simdjson::ondemand::object obj;
  if (doc.get_object().get(obj) != simdjson::SUCCESS) return false;
  for (auto member : obj) {
    simdjson::ondemand::field field;
    std::string_view key;
    if (std::move(member).get(field) != simdjson::SUCCESS ||
        field.unescaped_key().get(key) != simdjson::SUCCESS)
      return false;
    if (key == "err" && !ReadString(field.value(), &out->Err)) return false;
    if (key == "data" && !ReadRows(field.value(), &out->Data)) return false;
  }
  // The object must be all there is: past it lies only the end.
  return doc.current_location().error() == simdjson::OUT_OF_BOUNDS;
}

}  // namespace

bool DecodeQXResponse(std::string_view json, QXResponse* out) {
  *out = QXResponse();
  if (Decode(json, out)) return true;
  *out = QXResponse();
  return false;
}

}  // namespace qx
