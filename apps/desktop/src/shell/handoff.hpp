// The message a second start of the program sends to the running instance:
// its argument list and its working directory.
//
//   message = length body          length: 4 bytes, big-endian, of body
//   body    = count text* text     count of arguments, the arguments, then
//   text    = length bytes         the working directory; lengths as above
//
// Texts are bytes as the system gave them (not necessarily UTF-8). The
// running instance answers a message it has taken with the one byte
// kHandoffAck and closes the connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace shell {

struct Handoff {
  std::vector<std::string> args;
  std::string cwd;
  friend bool operator==(const Handoff&, const Handoff&) = default;
};

inline constexpr std::size_t kHandoffHeaderSize = 4;
/// The largest body either side accepts.
inline constexpr std::uint32_t kHandoffMaxBody = 16u * 1024 * 1024;
inline constexpr char kHandoffAck = '\x06';

/// The whole message, length first; fails when the body would be too large.
Result<std::string> encode_handoff(const Handoff& handoff);

/// The body length announced by the first kHandoffHeaderSize bytes.
Result<std::uint32_t> handoff_body_size(std::string_view header);

/// The body exactly as announced; anything short, long or inconsistent fails.
Result<Handoff> decode_handoff_body(std::string_view body);

}  // namespace shell
