// The limits listing: what `qxctl list-user --json --raw` prints, one JSON
// object (QXResponse) whose "data" array holds one row per limits record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "limits/limit_table.h"

namespace qx {

/// One row of the listing.
struct ListingRow {
  int64_t id = 0;  ///< "Id": the tool's own record number; not used
  /// Each limit as the listing gives it, under the key and in the unit that
  /// its row of the limits table names (memory and swap in bytes).
  LimitValues limits{};
  std::string uname;  ///< "Uname": record name; "default" holds the defaults
};

/// Takes the rows of the listing one by one as it is read: a host may
/// have many thousands of them, and a request needs few.
class ListingSink {
 public:
  /// A "data" array begins: the rows handed out before no longer count.
  virtual void Restart() = 0;
  /// The next row of that array, in the tool's order; it lives only
  /// during the call.
  virtual void Row(const ListingRow& row) = 0;

 protected:
  ~ListingSink() = default;
};

/// Bytes past the end of a listing text that the reader may look at.
constexpr size_t kListingPadding = 64;

/// Reads the listing `json`, handing its rows to `*reader`. The `capacity`
/// bytes from json.data() on may be read: with kListingPadding of them past
/// the text it is read where it lies, otherwise from a padded copy. False
/// when it is not one JSON object of this shape (rows handed out by then
/// mean nothing): a fraction, an exponent, a text or an out-of-range number
/// where an integer belongs, a non-text where a text belongs, or anything
/// after the object. A missing key or a null leaves the field as it was (a
/// null row is all zero, a null reply has no rows, a null "data" keeps the
/// rows); unknown keys are skipped; of a key given twice, the last counts
/// (a second "data" array restarts the rows). Keys and texts are compared
/// unescaped.
bool DecodeListing(std::string_view json, size_t capacity, ListingSink* reader);

}  // namespace qx
