// Helpers over the system's strong random source, shared by every OS.
#include "platform/Platform.h"

#include "core/Log.h"

#include <cstdlib>
#include <vector>

namespace kelvarin::platform {

std::string random_hex_token(size_t n) {
  std::vector<unsigned char> bytes(n);
  if (auto st = random_bytes(bytes.data(), n); !st.ok()) {
    write_log(LogLevel::Error, "platform", "fatal: {}", st.error().to_string());
    std::abort();
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * n);
  for (unsigned char b : bytes) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

}  // namespace kelvarin::platform
