// The text the command bridge's relay hands on for one page call.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "result.hpp"

namespace shell {

/// The refusal of a message that is not a call of the bridge.
inline constexpr const char* kInvalidBridgeMessage = "invalid message to the command bridge";

struct BridgeCall {
  std::string href;     // the calling frame's address, as the relay read it
  std::string command;  // identifier exactly as the page sent it
  nlohmann::json args;  // always an object
};

/// Reads "<href>\n<call>" followed by one "\n<Base64>" per path that the
/// call lists under "bytes". The call is the JSON text of {cmd, args,
/// bytes}; each path is a JSON pointer into args at a null, where the array
/// of the decoded bytes (whole numbers 0 to 255) is put back. Anything else,
/// a NUL anywhere among it, fails with kInvalidBridgeMessage.
Result<BridgeCall> read_bridge_message(std::string_view message);

}  // namespace shell
