#include "response_head.hpp"

#include <gtest/gtest.h>

namespace shell {
namespace {

// The length fields of the web platform's own tests of fetch, as a head
// gives them, and what each gives: the body whole, or the failure.
TEST(CheckContentLength, ReadsTheFieldsAsFetchDoes) {
  struct Case {
    HeaderList fields;
    const char* error;  // "" when it passes
  } cases[] = {
      {{}, ""},
      {{{"Content-Length", "42"}}, ""},
      {{{"Content-Length", "42,42"}}, ""},
      {{{"Content-Length", "42"}, {"content-length", "42"}}, ""},
      {{{"Content-Length", "42"}, {"Content-Length", "42,42"}}, ""},
      {{{"Content-Length", "30,30"}, {"Content-Length", "30,30"}}, ""},
      {{{"Content-Length", "30,30,  30  "}, {"Content-Length", "30  "}}, ""},
      {{{"Content-Length", "030"}}, ""},
      {{{"Content-Length", "9223372036854775807"}}, ""},
      {{{"Content-Length", "30,42"}, {"Content-Length", "30"}}, "conflicting Content-Length values"},
      {{{"Content-Length", "30,42"}, {"Content-Length", "30,42"}}, "conflicting Content-Length values"},
      {{{"Content-Length", "42,30"}}, "conflicting Content-Length values"},
      {{{"Content-Length", "42"}, {"Content-Length", "30"}}, "conflicting Content-Length values"},
      {{{"Content-Length", "30,"}}, "conflicting Content-Length values"},
      {{{"Content-Length", ",30"}}, "conflicting Content-Length values"},
      {{{"Content-Length", "30"}, {"Content-Length", ""}}, "conflicting Content-Length values"},
      {{{"Content-Length", "aaaah"}, {"Content-Length", "nah"}}, "conflicting Content-Length values"},
      {{{"Content-Length", "030"}, {"Content-Length", "30"}}, "conflicting Content-Length values"},
      {{{"Content-Length", "030, 30"}}, "conflicting Content-Length values"},
      {{{"Content-Length", "30"}, {"Content-Length", ","}, {"Content-Length", "30"}},
       "conflicting Content-Length values"},
      // Where fetch reads such a body to its end, libcurl would read a
      // length of its own into the value, or refuse it.
      {{{"Content-Length", "aaaah"}, {"Content-Length", "aaaah"}}, "invalid Content-Length value"},
      {{{"Content-Length", "42s"}}, "invalid Content-Length value"},
      {{{"Content-Length", "30s"}}, "invalid Content-Length value"},
      {{{"Content-Length", "-1"}}, "invalid Content-Length value"},
      {{{"Content-Length", "0x20"}}, "invalid Content-Length value"},
      {{{"Content-Length", "\"30\""}}, "invalid Content-Length value"},
      {{{"Content-Length", ""}}, "invalid Content-Length value"},
      {{{"Content-Length", "9223372036854775808"}}, "invalid Content-Length value"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& [name, value] : c.fields) shown += name + ": " + value + " | ";
    SCOPED_TRACE(shown);
    Status checked = check_content_length(c.fields);
    EXPECT_EQ(checked.ok() ? "" : checked.error(), c.error);
  }
}

}  // namespace
}  // namespace shell
