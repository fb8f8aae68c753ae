/*
 * Tests read_bridge_message in three ways. A table of accepted messages is checked for address,
 * command and arguments. One message carries all 256 byte values. A list of malformed messages
 * must each fail with the refusal text. Each message is built as the address, a newline and the
 * call's JSON, followed by a newline and a Base64 text for each path listed under "bytes".
 */
#include "bridge_message.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "base64.hpp"

namespace shell {
namespace {

using nlohmann::json;

// Every accepted case starts with this address, so the parameterized test compares href against
// it.
const std::string kPage = "lintara://localhost/index.html";

// Each int is narrowed to char, so 255 becomes the byte 0xFF.
std::string bytes_text(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

// name becomes the test's suffix; args is the expected object after the bytes are put back.
struct Read {
  const char* name;
  std::string message;
  std::string command;
  json args;
};

class ReadsCalls : public ::testing::TestWithParam<Read> {};

// ASSERT stops the case before a failed result is dereferenced.
TEST_P(ReadsCalls, GivesTheAddressCommandAndArguments) {
  const Read& r = GetParam();
  Result<BridgeCall> got = read_bridge_message(r.message);
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(got->href, kPage);
  EXPECT_EQ(got->command, r.command);
  EXPECT_EQ(got->args, r.args);
}

// Four bytes leave one byte over, so the text ends in "==" and exercises the padded last group.
const std::string kBytes = base64_encode(bytes_text({0, 27, 64, 255}));

// In nested_and_escaped_paths, "~1" stands for '/' and "~0" for '~', "1" indexes an array, and a
// trailing '/' reaches the empty key. In whole_args_packed, the empty pointer replaces the null
// args with the byte array; since args is then not an object, it falls back to an empty object.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadsCalls,
    ::testing::Values(
        Read{"plain", kPage + "\n{\"cmd\":\"plugin:app|version\",\"args\":{}}", "plugin:app|version",
             json::object()},
        Read{"no_args", kPage + "\n{\"cmd\":\"x\"}", "x", json::object()},
        Read{"args_not_an_object", kPage + "\n{\"cmd\":\"x\",\"args\":[1,2]}", "x", json::object()},
        Read{"an_address_in_the_call_is_only_an_argument",
             kPage + "\n{\"cmd\":\"x\",\"args\":{\"href\":\"https://elsewhere.example/\"}}",
             "x",
             {{"href", "https://elsewhere.example/"}}},
        Read{"top_level_bytes",
             kPage +
                 "\n{\"cmd\":\"cetak_raw\",\"args\":{\"printer\":\"P\",\"data\":null},\"bytes\":[\"/"
                 "data\"]}\n" +
                 kBytes,
             "cetak_raw",
             {{"printer", "P"}, {"data", {0, 27, 64, 255}}}},
        Read{"empty_bytes",
             kPage + "\n{\"cmd\":\"x\",\"args\":{\"d\":null},\"bytes\":[\"/d\"]}\n",
             "x",
             {{"d", json::array()}}},
        Read{"nested_and_escaped_paths",
             kPage +
                 "\n{\"cmd\":\"x\",\"args\":{\"a/b\":[1,null],\"m~n\":{\"\":null}},\"bytes\":[\"/a~1b/1\",\"/"
                 "m~0n/\"]}\n" +
                 base64_encode("A") + "\n" + base64_encode("BC"),
             "x",
             {{"a/b", {1, {65}}}, {"m~n", {{"", {66, 67}}}}}},
        Read{"whole_args_packed", kPage + "\n{\"cmd\":\"x\",\"args\":null,\"bytes\":[\"\"]}\n" + kBytes, "x",
             json::object()}),
    [](const auto& info) { return std::string(info.param.name); });

// Each value must come back as an unsigned JSON number, matching byte_array's uint8_t elements.
TEST(ReadsCalls, PutsBackEveryByteValueAsAWholeNumber) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  Result<BridgeCall> got = read_bridge_message(
      kPage + "\n{\"cmd\":\"x\",\"args\":{\"d\":null},\"bytes\":[\"/d\"]}\n" + base64_encode(all));
  ASSERT_TRUE(got.ok());
  const json& d = got->args["d"];
  ASSERT_EQ(d.size(), 256u);
  for (int i = 0; i < 256; ++i) {
    EXPECT_TRUE(d[i].is_number_unsigned());
    EXPECT_EQ(d[i].get<int>(), i);
  }
}

// Each message breaks one rule, and all of them must give the same refusal text.
TEST(RefusesMessages, ThatAreNotCallsOfTheBridge) {
  const std::string call = "{\"cmd\":\"x\",\"args\":{\"d\":null},\"bytes\":[\"/d\"]}";
  // The unmarked entries check these rules in turn: bytes that is not an array, a path that is not
  // a string, a path without a leading '/', a missing key, and the same path twice (the slot is no
  // longer null the second time). They also check a '~' with no 0 or 1 after it, an index past the
  // end, an index with a leading zero, the '-' index, and a step into null.
  const std::vector<std::string> messages = {
      std::string(),
      kPage,                          // no call
      "{\"cmd\":\"x\",\"args\":{}}",  // no address
      kPage + "\nnot json",
      kPage + "\n[\"x\"]",
      kPage + "\n{\"args\":{}}",
      kPage + "\n{\"cmd\":7}",
      kPage + "\n" + kPage + "\n{\"cmd\":\"x\",\"args\":{}}",  // a second address from the page
      kPage + "\n{\"cmd\":\"x\",\"args\":{}}\n" + kBytes,      // a Base64 text no path names
      kPage + "\n" + call,                                     // a path without its text
      kPage + "\n" + call + "\n" + kBytes + "\n" + kBytes,     // one text too many
      kPage + "\n" + call + "\nTWE",                           // not padded
      kPage + "\n" + call + "\nTW-_",                          // not the standard alphabet
      kPage + "\n{\"cmd\":\"x\",\"args\":{\"d\":null},\"bytes\":\"/d\"}\n" + kBytes,
      kPage + "\n{\"cmd\":\"x\",\"args\":{\"d\":null},\"bytes\":[7]}\n" + kBytes,
      kPage + "\n{\"cmd\":\"x\",\"args\":{\"d\":null},\"bytes\":[\"d\"]}\n" + kBytes,
      kPage + "\n{\"cmd\":\"x\",\"args\":{\"d\":null},\"bytes\":[\"/e\"]}\n" + kBytes,
      kPage + "\n{\"cmd\":\"x\",\"args\":{\"d\":1},\"bytes\":[\"/d\"]}\n" + kBytes,  // not a placeholder
      kPage + "\n{\"cmd\":\"x\",\"args\":{\"d\":null},\"bytes\":[\"/d\",\"/d\"]}\n" + kBytes + "\n" + kBytes,
      kPage + "\n{\"cmd\":\"x\",\"args\":{\"d~\":null},\"bytes\":[\"/d~\"]}\n" + kBytes,
      kPage + "\n{\"cmd\":\"x\",\"args\":{\"d\":[null]},\"bytes\":[\"/d/1\"]}\n" + kBytes,
      kPage + "\n{\"cmd\":\"x\",\"args\":{\"d\":[null]},\"bytes\":[\"/d/00\"]}\n" + kBytes,
      kPage + "\n{\"cmd\":\"x\",\"args\":{\"d\":[null]},\"bytes\":[\"/d/-\"]}\n" + kBytes,
      kPage + "\n{\"cmd\":\"x\",\"args\":{\"d\":null},\"bytes\":[\"/d/0\"]}\n" + kBytes,
      // A NUL, which the JSON reader would take for the end of the call.
      kPage + "\n{\"cmd\":\"x\",\"args\":{}}" + std::string(1, '\0') + "sampah",
      kPage + "\n{\"cmd\":\"x\",\"args\":{}}" + std::string(1, '\0') + "\n" + kBytes,
      kPage + "\n" + call + "\n" + kBytes + std::string(1, '\0'),
      kPage + std::string(1, '\0') + "\n{\"cmd\":\"x\",\"args\":{}}",
  };
  // ASSERT stops at the first message that is wrongly accepted and prints it.
  for (const std::string& bad : messages) {
    Result<BridgeCall> got = read_bridge_message(bad);
    ASSERT_FALSE(got.ok()) << bad;
    // The text is compared literally, so it must follow kInvalidBridgeMessage.
    EXPECT_EQ(got.error(), "invalid message to the command bridge") << bad;
  }
}

}  // namespace
}  // namespace shell
