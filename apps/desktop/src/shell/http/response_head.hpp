// Reading the head of one answer from the lines that libcurl's header
// callback hands over, the one way every client of the program reads it:
// interim (1xx) heads passed over, the final head's status, reason and
// fields, and nothing after it (a chunked or HTTP/2 trailer is never a
// head). Field lines are read as the web view reads them: a line folded
// onto the next (obs-fold) is joined to it with one space, and a line
// whose name is followed by whitespace before its colon, or that has no
// name or no colon, is no field at all.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "result.hpp"

namespace shell {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

/// Whether `headers` hold a field named `name`, in any case.
bool has_header(const HeaderList& headers, std::string_view name);

struct ResponseHead {
  long status = 0;
  std::string version;  // "HTTP/1.1", "HTTP/2", ...
  std::string reason;   // control characters left out
  HeaderList headers;   // in the order received, values without surrounding whitespace

  /// The first value of `Location` that is not empty, as libcurl takes it.
  std::optional<std::string> location() const;
};

class HeadReader {
 public:
  /// Takes one line as the header callback hands it (its line end
  /// included). True when it completed the final head.
  bool line(std::string_view raw);
  /// Whether the final head is complete: what comes after it is a trailer.
  bool complete() const { return complete_; }
  /// The head read so far; whole once `complete`.
  const ResponseHead& head() const { return head_; }

 private:
  ResponseHead head_;
  bool in_head_ = false;
  bool complete_ = false;
  bool folding_ = false;  // the last line was a field, which a folded line continues
};

/// Whether the head's `Content-Length` fields give the body one length,
/// read as fetch's "extract a length": every value of every such field
/// (split at commas, whitespace around each trimmed) must be the same
/// text, else the answer fails. A value that is not a whole number in
/// decimal digits (at most 2^63 - 1) fails too, since libcurl would read a
/// length of its own into it ("30s" as 30). A head without the field gives
/// no length and passes.
Status check_content_length(const HeaderList& headers);

}  // namespace shell
