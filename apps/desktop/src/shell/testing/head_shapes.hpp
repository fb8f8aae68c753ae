// Redirect answers whose heads take unusual shapes on the wire, for tests
// that every client of the program reads a head the same way: which lines
// make the head, how a folded or ill-formed field line is read, and that
// nothing after the head (a chunked trailer) counts.
#pragma once

#include <string>
#include <vector>

#include "wire_http.hpp"

namespace testing_http {

struct HeadShape {
  const char* name;
  std::string answer;  // the answer to "/mulai", on a connection kept open
  /// The target that the redirect is followed to, or "" when the answer
  /// itself is the response (its status and its body "abc").
  std::string leads_to;
  long status;  // of the answer to "/mulai"
};

inline std::vector<HeadShape> head_shapes() {
  const std::string sized = "Content-Length: 3\r\n\r\nabc";
  const auto trailer = [](const std::string& status_line) {
    return status_line + "\r\nTransfer-Encoding: chunked\r\nTrailer: Location\r\n\r\n" +
           "3\r\nabc\r\n0\r\nLocation: /lain\r\n\r\n";
  };
  return {
      {"301, the Location only in a chunked trailer", trailer("HTTP/1.1 301 Moved Permanently"), "", 301},
      {"302, the Location only in a chunked trailer", trailer("HTTP/1.1 302 Found"), "", 302},
      {"300, the Location only in a chunked trailer", trailer("HTTP/1.1 300 Multiple Choices"), "", 300},
      {"a plain Location", "HTTP/1.1 302 Found\r\nLocation: /akhir\r\n" + sized, "/akhir", 302},
      {"a Location folded onto the next line (obs-fold): joined with one space",
       "HTTP/1.1 302 Found\r\nLocation: /a\r\n b\r\n" + sized, "/a%20b", 302},
      {"folded with a tab and more whitespace", "HTTP/1.1 302 Found\r\nLocation: /a \r\n\t \tb\r\n" + sized,
       "/a%20b", 302},
      {"a space between the name and its colon: no field",
       "HTTP/1.1 302 Found\r\nLocation : /lain\r\n" + sized, "", 302},
      {"a tab between the name and its colon: no field",
       "HTTP/1.1 302 Found\r\nLocation\t: /lain\r\n" + sized, "", 302},
      {"the first Location that is not empty",
       "HTTP/1.1 302 Found\r\nLocation:\r\nLocation: /akhir\r\nLocation: /lain\r\n" + sized, "/akhir", 302},
      {"a folded line after one that is no field: no field either",
       "HTTP/1.1 302 Found\r\nLocation : /lain\r\n /lagi\r\nLocation: /akhir\r\n" + sized, "/akhir", 302},
      {"an interim answer's fields are not the head's",
       "HTTP/1.1 100 Continue\r\nLocation: /lain\r\n\r\nHTTP/1.1 302 Found\r\nLocation: /akhir\r\n" + sized,
       "/akhir", 302},
  };
}

/// The answer to any other target: 200 with the target as its body.
inline WireAnswer head_shape_target(const WireRequest& r) {
  return at_once("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(r.target.size()) + "\r\n\r\n" +
                 r.target);
}

}  // namespace testing_http
