// Fuzzes the limits listing reader and the row walk behind it. A reply the
// reader refuses must leave nothing behind; one it accepts is walked for a
// name taken from the input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "limits/listing.h"
#include "limits/qx_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view json(reinterpret_cast<const char*>(data), size);
  qx::QXResponse listing;
  if (!qx::DecodeQXResponse(json, &listing)) {
    if (!listing.Data.empty() || !listing.Err.empty()) std::abort();
    return 0;
  }
  qx::UserQXInfo info;
  info.userName = listing.Data.empty() ? "" : listing.Data.back().Uname;
  qx::ReadListing(listing, &info);
  if (!info.userFound && (info.qxCpu != 0 || info.qxMem != 0)) std::abort();
  return 0;
}
