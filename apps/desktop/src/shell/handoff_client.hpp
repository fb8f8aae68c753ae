// The second start's side of the hand-off: connect to the running
// instance's socket, send the message and wait for its acknowledgement.
#pragma once

#include <chrono>
#include <string>

#include "result.hpp"

namespace shell {

enum class HandoffOutcome {
  Delivered,    // the running instance has taken the message
  Unreachable,  // nobody listens on the socket (yet, or any more)
  Dropped,      // the connection closed before the acknowledgement
};

/// Sends `message` (encode_handoff) to the socket at `path`. Fails when the
/// listener belongs to another user or does not answer within `timeout`.
Result<HandoffOutcome> send_handoff(const std::string& path, const std::string& message,
                                    std::chrono::milliseconds timeout);

}  // namespace shell
