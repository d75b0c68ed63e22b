// The limits listing: what `qxctl list-user --json --raw` prints, one row
// per limits record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

/// One row of the listing. Memory and swap are in bytes here.
struct QXUserData {
  int64_t Id = 0;     ///< "Id": the tool's own record number; not used
  int64_t Cpu = 0;    ///< "Cpu": CPU limit, percent of one processor
  int64_t Pmem = 0;   ///< "Pmem": memory limit, bytes
  int64_t Smem = 0;   ///< "Smem": swap limit, bytes
  int64_t Nproc = 0;  ///< "Nproc": process limit
  std::string Uname;  ///< "Uname": record name; "default" holds the defaults
};

/// The whole listing.
struct QXResponse {
  std::string Err;               ///< "err": the tool's error text; not used
  std::vector<QXUserData> Data;  ///< "data": the rows, in the tool's order
};

/// Reads the listing `json` into `*out`. False, with `*out` empty, when it
/// is not one JSON object of this shape: a fraction, an exponent, a text or
/// an out-of-range number where an integer belongs, a non-text where a text
/// belongs, or anything after the object. A missing key or a null leaves
/// the field as it was (a null row is all zero, a null reply has no rows);
/// unknown keys are skipped; of a key given twice, the last counts.
bool DecodeQXResponse(std::string_view json, QXResponse* out);

}  // namespace qx
