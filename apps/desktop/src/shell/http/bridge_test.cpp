#include "bridge.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "base64.hpp"
#include "testing/answers.hpp"
#include "testing/head_shapes.hpp"
#include "testing/loopback_http.hpp"
#include "testing/proxy.hpp"
#include "testing/redirect_shapes.hpp"

namespace shell {
namespace {

using nlohmann::json;
using testing_calls::Answer;
using testing_http::LoopbackHttp;
using testing_http::Reply;
using testing_http::SeenRequest;
using testing_http::WireAnswer;
using testing_http::WireHttp;
using testing_http::WireRequest;
using namespace std::chrono_literals;

/// The bridge's commands granted from window "main" with scopes that admit
/// every http and https address.
struct Grants {
  Grants() {
    for (std::uint64_t n = 1; n <= 5; ++n) {
      PermissionScope scope;
      for (const char* url : {"http://*", "http://*:*", "https://*", "https://*:*"})
        scope.allow.emplace_back(json{{"url", url}});
      table.command_scopes.emplace(n, std::move(scope));
      CommandGrant g;
      g.window_labels.emplace_back("main");
      g.scope_number = n;
      grants.push_back(std::move(g));
    }
  }
  std::vector<const CommandGrant*> of(const std::string& command) const {
    static const std::map<std::string, int> kScope = {{"fetch", 1},
                                                      {"fetch_cancel", 2},
                                                      {"fetch_send", 3},
                                                      {"fetch_read_body", 4},
                                                      {"fetch_cancel_body", 5}};
    return {&grants[kScope.at(command) - 1]};
  }
  PermissionTable table;
  std::vector<CommandGrant> grants;
};

struct Fetched {
  Answer head;
  std::string body;
  std::vector<std::size_t> chunk_sizes;
  std::string error;  // of the first failed call
};

class HttpBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    char tmpl[] = "/tmp/lintara-http-XXXXXX";
    root_ = mkdtemp(tmpl);
    data_dir_ = root_ + "/data/id.pos-nuvaro.kasir";
    bridge_ = make_bridge();
  }
  void TearDown() override {
    bridge_.reset();
    runtime_.reset();  // waits for the transfers still ending
    std::filesystem::remove_all(root_);
  }

  std::unique_ptr<HttpBridge> make_bridge(HttpBodyLimits limits = {}) {
    auto b = std::make_unique<HttpBridge>(*runtime_, grants_.table, data_dir_, kAgent, limits);
    auto started = b->start();
    EXPECT_TRUE(started.ok()) << (started.ok() ? "" : started.error());
    return b;
  }

  testing_calls::Pending start(const std::string& command, json args) {
    return testing_calls::start(*bridge_, command, std::move(args), grants_.of(command), nullptr, page_);
  }
  Answer call(const std::string& command, json args) { return start(command, std::move(args)).get(); }

  static json config(const std::string& url, const std::string& method = "GET", json headers = json::array(),
                     std::optional<std::string> body = std::nullopt) {
    return {{"clientConfig",
             {{"method", method},
              {"url", url},
              {"headers", std::move(headers)},
              {"data", body ? json(base64_encode(*body)) : json(nullptr)}}}};
  }

  /// Runs a request the way the page-side module does: fetch, send, then
  /// reads until done.
  Fetched fetch_all(const json& cfg) {
    Fetched f;
    Answer rid = call("fetch", cfg);
    if (!rid.ok) {
      f.error = rid.timed_out ? "timed out" : rid.value.get<std::string>();
      return f;
    }
    f.head = call("fetch_send", {{"rid", rid.value}});
    if (!f.head.ok) {
      f.error = f.head.timed_out ? "timed out" : f.head.value.get<std::string>();
      return f;
    }
    for (int i = 0; i < 1000; ++i) {
      Answer piece = call("fetch_read_body", {{"rid", rid.value}});
      if (!piece.ok) {
        f.error = piece.timed_out ? "timed out" : piece.value.get<std::string>();
        return f;
      }
      auto bytes = base64_decode(piece.value.at("data").get<std::string>());
      EXPECT_TRUE(bytes.has_value());
      if (!bytes->empty()) f.chunk_sizes.push_back(bytes->size());
      f.body += *bytes;
      if (piece.value.at("done").get<bool>()) return f;
    }
    f.error = "no end of body";
    return f;
  }

  /// A server's answer that never comes: the connection is held open.
  static Reply never_answers(const SeenRequest&) {
    Reply reply;
    reply.never = true;
    return reply;
  }

  /// A GET of `path` sent to `server`, whose head the page awaits.
  struct Waiting {
    json rid;
    testing_calls::Pending send;
  };
  Waiting waiting_on(LoopbackHttp& server, const std::string& path) {
    Answer rid = call("fetch", config(server.url(path)));
    EXPECT_TRUE(rid.ok) << rid.value;
    return {rid.value, start("fetch_send", {{"rid", rid.value}})};
  }

  static std::string header(const json& head, const std::string& name) {
    for (const auto& h : head.at("headers"))
      if (testing_http::lower(h[0].get<std::string>()) == name) return h[1].get<std::string>();
    return "<absent>";
  }

  /// The user agent the test bridges are given, as the web view's.
  static constexpr const char* kAgent = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 Uji/1";

  std::unique_ptr<Runtime> runtime_ = std::make_unique<Runtime>();
  std::uint64_t page_ = 1;  // the document the calls come from
  Grants grants_;
  std::string root_, data_dir_;
  std::unique_ptr<HttpBridge> bridge_;
};

TEST_F(HttpBridgeTest, StatusCodesAndTexts) {
  LoopbackHttp server([](const SeenRequest& r) {
    Reply reply;
    reply.status = std::stoi(r.target.substr(1, 3));
    reply.reason = r.target.size() > 5 ? r.target.substr(5) : "";
    reply.body = reply.status == 204 ? "" : "x";
    return reply;
  });
  struct Case {
    std::string path;
    long status;
    std::string text;
    std::string body;
  } cases[] = {
      {"/200/OK", 200, "OK", "x"},
      {"/201/Created", 201, "Created", "x"},
      {"/204/No%20Content", 204, "No%20Content", ""},
      {"/404/Not%20Here", 404, "Not%20Here", "x"},
      {"/500/Internal", 500, "Internal", "x"},
      {"/299", 299, "", "x"},  // HTTP/1.1 without a reason phrase: none is made up
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // The fragment is the page's own: never sent, and not in the response's address.
    Fetched f = fetch_all(config(server.url(c.path + "#bagian")));
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(f.head.value.at("status"), c.status);
    EXPECT_EQ(f.head.value.at("statusText"), c.text);
    EXPECT_EQ(f.head.value.at("url"), server.url(c.path));
    EXPECT_EQ(f.head.value.at("redirected"), false);
    EXPECT_EQ(f.body, c.body);
  }
  EXPECT_EQ(server.requests().back().target, "/299");
}

TEST_F(HttpBridgeTest, HeadersAndJsonBodyBothWays) {
  LoopbackHttp server([](const SeenRequest&) {
    Reply reply;
    reply.headers = {{"Content-Type", "application/json"},
                     {"X-Multi", "satu"},
                     {"X-Multi", "dua"},
                     {"X-Latin", "caf\xe9"},
                     {"Set-Cookie", "rahasia=1; HttpOnly"}};
    reply.body = R"({"ok":true,"nama":"Toko Maju"})";
    return reply;
  });
  const std::string sent = R"({"barang":[1,2,3],"catatan":"ü"})";
  Fetched f =
      fetch_all(config(server.url("/api/v1/jual?x=1"), "post",
                       json::array({json::array({"Content-Type", "application/json"}),
                                    json::array({"X-Device-Token", "  tok-123 "}),
                                    json::array({"X-Empty", ""}), json::array({"Content-Length", "999"})}),
                       sent));
  ASSERT_EQ(f.error, "");
  ASSERT_EQ(server.requests().size(), 1u);
  const SeenRequest seen = server.requests()[0];
  EXPECT_EQ(seen.method, "POST");  // standard methods are upper-cased
  EXPECT_EQ(seen.target, "/api/v1/jual?x=1");
  EXPECT_EQ(seen.header("content-type"), "application/json");
  EXPECT_EQ(seen.header("x-device-token"), "tok-123");
  EXPECT_TRUE(seen.has("x-empty"));
  EXPECT_EQ(seen.all("content-length"), std::vector<std::string>{std::to_string(sent.size())});
  EXPECT_FALSE(seen.has("expect"));
  EXPECT_EQ(seen.body, sent);

  EXPECT_EQ(json::parse(f.body), json::parse(R"({"ok":true,"nama":"Toko Maju"})"));
  EXPECT_EQ(header(f.head.value, "content-type"), "application/json");
  EXPECT_EQ(header(f.head.value, "x-latin"), "caf\u00e9");  // header bytes read as Latin-1
  EXPECT_EQ(header(f.head.value, "set-cookie"), "<absent>");
  int multi = 0;
  for (const auto& h : f.head.value.at("headers")) multi += h[0] == "X-Multi";
  EXPECT_EQ(multi, 2);
  EXPECT_EQ(f.head.value.at("rid").is_number_unsigned(), true);
}

// A content type goes out only when the page gave one, as with fetch; a
// POST or PUT without a body still says that its body is empty.
TEST_F(HttpBridgeTest, ARequestWithoutContentTypeGetsNoneAdded) {
  LoopbackHttp server([](const SeenRequest&) { return Reply{}; });
  const std::string bytes("\x00\x01\xff", 3);
  struct Case {
    const char* method;
    std::optional<std::string> body;
    const char* length;  // the Content-Length sent, or "" for none
  } cases[] = {
      {"PUT", bytes, "3"},        {"POST", bytes, "3"},         {"POST", std::nullopt, "0"},
      {"PUT", std::nullopt, "0"}, {"DELETE", std::nullopt, ""}, {"PATCH", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + (c.body ? " with a body" : " without a body"));
    Fetched f = fetch_all(config(server.url("/"), c.method, json::array(), c.body));
    ASSERT_EQ(f.error, "");
    const SeenRequest seen = server.requests().back();
    EXPECT_EQ(seen.method, c.method);
    EXPECT_FALSE(seen.has("content-type")) << seen.header("content-type");
    EXPECT_EQ(seen.header("content-length"), c.length);
    EXPECT_EQ(seen.body, c.body.value_or(""));
  }
}

// A header that a page may not set never goes out with the page's value, as
// with fetch: it is left out without an error, and those that libcurl sends
// itself (Host, Content-Length, Accept-Encoding) carry libcurl's value. A
// method override is left out when its list names a forbidden method.
TEST_F(HttpBridgeTest, HeadersAPageMayNotSetAreLeftOut) {
  LoopbackHttp server([](const SeenRequest&) { return Reply{}; });
  struct Case {
    const char* name;
    const char* value;
    bool sent;
  } cases[] = {
      {"Accept-Charset", "dari-halaman", false},
      {"Accept-Encoding", "dari-halaman", false},
      {"Access-Control-Request-Headers", "dari-halaman", false},
      {"Access-Control-Request-Method", "dari-halaman", false},
      {"Connection", "dari-halaman", false},
      {"Content-Length", "999", false},
      {"Cookie", "dari-halaman", false},
      {"Cookie2", "dari-halaman", false},
      {"Date", "dari-halaman", false},
      {"DNT", "dari-halaman", false},
      {"Expect", "dari-halaman", false},
      {"Host", "dari-halaman", false},
      {"Keep-Alive", "dari-halaman", false},
      {"Origin", "http://dari-halaman.example", false},
      {"Referer", "http://dari-halaman.example/", false},
      {"Set-Cookie", "dari-halaman", false},
      {"TE", "dari-halaman", false},
      {"Trailer", "dari-halaman", false},
      {"Transfer-Encoding", "dari-halaman", false},
      {"Upgrade", "dari-halaman", false},
      {"Via", "dari-halaman", false},
      {"Proxy-Authorization", "dari-halaman", false},
      {"proxy-apa-saja", "dari-halaman", false},
      {"Sec-Fetch-Site", "same-origin", false},
      {"SEC-CH-UA", "dari-halaman", false},
      {"X-HTTP-Method", "TRACE", false},
      {"X-HTTP-Method-Override", "GET, trace", false},
      {"X-Method-Override", " TrAcK ", false},
      {"x-http-method-override", "PATCH,CONNECT", false},
      {"X-HTTP-Method-Override", "PATCH", true},
      {"X-HTTP-Method", "TRACEX", true},
      {"X-Method-Override", "\"a,TRACE,b\"", true},
      {"X-Sec-Token", "dari-halaman", true},
      {"Proxy", "dari-halaman", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.value);
    Fetched f =
        fetch_all(config(server.url("/"), "POST", json::array({json::array({c.name, c.value})}), "isi"));
    ASSERT_EQ(f.error, "");
    const SeenRequest seen = server.requests().back();
    std::string value = c.value;  // as it goes out: without the spaces around it
    value.erase(0, value.find_first_not_of(' '));
    value.erase(value.find_last_not_of(' ') + 1);
    const std::vector<std::string> values = seen.all(c.name);
    if (c.sent) {
      EXPECT_EQ(values, std::vector<std::string>{value});
    } else {
      EXPECT_EQ(std::count(values.begin(), values.end(), value), 0);
    }
    EXPECT_EQ(seen.header("content-length"), "3");
    EXPECT_EQ(seen.header("host"), server.url("").substr(std::string_view("http://").size()));
    EXPECT_EQ(seen.body, "isi");
  }
}

TEST_F(HttpBridgeTest, LargeBodyArrivesInPieces) {
  std::string big(3 * 1024 * 1024 + 17, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 % 251);
  LoopbackHttp server([&](const SeenRequest&) {
    Reply reply;
    reply.body = big;
    return reply;
  });
  Fetched f = fetch_all(config(server.url("/besar")));
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(f.body.size(), big.size());
  EXPECT_TRUE(f.body == big);
  EXPECT_GE(f.chunk_sizes.size(), 4u);
  for (auto n : f.chunk_sizes) EXPECT_LE(n, 1024u * 1024);
}

TEST_F(HttpBridgeTest, RedirectsFollowFetchRules) {
  LoopbackHttp other([](const SeenRequest&) { return Reply{}; });
  LoopbackHttp server([&](const SeenRequest& r) {
    Reply reply;
    if (r.target.starts_with("/to/")) {
      reply.status = std::stoi(r.target.substr(4, 3));
      reply.reason = "Moved";
      reply.headers = {{"Location", "/akhir#sini"}};
      reply.body = "pindah";
    } else if (r.target == "/lain") {
      reply.status = 302;
      reply.headers = {{"Location", other.url("/di-sana")}};
    }
    return reply;
  });
  struct Case {
    int status;
    std::string method;
    std::string final_method;
    bool body_kept;
    bool content_type_kept;
  } cases[] = {
      {301, "POST", "GET", false, false},  {302, "POST", "GET", false, false},
      {303, "POST", "GET", false, false},  {303, "PUT", "GET", false, false},
      {302, "PUT", "PUT", true, true},     {307, "POST", "POST", true, true},
      {308, "PATCH", "PATCH", true, true}, {302, "GET", "GET", false, true},
  };
  std::size_t seen_before = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.method);
    const bool with_body = c.method != "GET";
    Fetched f = fetch_all(config(server.url("/to/" + std::to_string(c.status)), c.method,
                                 json::array({json::array({"Content-Type", "text/plain"})}),
                                 with_body ? std::optional<std::string>("isi") : std::nullopt));
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(f.head.value.at("status"), 200);
    EXPECT_EQ(f.head.value.at("url"), server.url("/akhir"));
    EXPECT_EQ(f.head.value.at("redirected"), true);
    auto seen = server.requests();
    ASSERT_EQ(seen.size(), seen_before + 2);
    const SeenRequest& last = seen.back();
    seen_before = seen.size();
    EXPECT_EQ(last.target, "/akhir");
    EXPECT_EQ(last.method, c.final_method);
    EXPECT_EQ(last.body, c.body_kept ? "isi" : "");
    EXPECT_EQ(last.has("content-type"), c.content_type_kept);
  }

  // To another origin: the credentials header stays behind.
  Fetched f = fetch_all(config(
      server.url("/lain"), "GET",
      json::array({json::array({"Authorization", "Bearer t"}), json::array({"X-Client", "windows/0.7.7"})})));
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(f.head.value.at("url"), other.url("/di-sana"));
  const SeenRequest there = other.requests().at(0);
  EXPECT_FALSE(there.has("authorization"));
  EXPECT_EQ(there.header("x-client"), "windows/0.7.7");
}

TEST_F(HttpBridgeTest, RedirectFailures) {
  LoopbackHttp server([](const SeenRequest& r) {
    Reply reply;
    reply.status = 302;
    reply.headers = {{"Location", r.target == "/loop"      ? "/loop"
                                  : r.target == "/rahasia" ? "http://kasir:pin@127.0.0.1:1/"
                                                           : "ftp://127.0.0.1/berkas"}};
    return reply;
  });
  Fetched loop = fetch_all(config(server.url("/loop")));
  EXPECT_EQ(loop.error, "too many redirects");
  EXPECT_EQ(server.requests().size(), 21u);

  Fetched away = fetch_all(config(server.url("/keluar")));
  EXPECT_EQ(away.error, "url not allowed on the configured scope: ftp://127.0.0.1/berkas");

  const std::size_t before = server.requests().size();
  Fetched credentials = fetch_all(config(server.url("/rahasia")));
  EXPECT_EQ(credentials.error, "the address includes credentials");
  EXPECT_EQ(server.requests().size(), before + 1);
}

// A redirect that is followed goes on to its target as soon as its head is
// in, whatever its body does; its cookies are kept all the same. Its
// connection carries the next hop when the body came whole with the head,
// and is closed otherwise, the body unread.
TEST_F(HttpBridgeTest, ARedirectIsFollowedOnceItsHeadIsIn) {
  struct Case {
    testing_http::RedirectShape shape;
    const char* method;
  };
  std::vector<Case> cases;
  for (auto& shape : testing_http::redirect_shapes()) cases.push_back({std::move(shape), "GET"});
  // The redirect of a HEAD request has no body, whatever length it names.
  const std::string sets_cookie = "Set-Cookie: hop" + std::to_string(cases.size()) + "=1; Path=/\r\n";
  cases.push_back({{"HEAD, a length and no body",
                    testing_http::at_once("HTTP/1.1 302 Found\r\nLocation: /akhir\r\n" + sets_cookie +
                                          "Content-Length: 1000\r\n\r\n"),
                    true},
                   "HEAD"});
  for (std::size_t n = 0; n < cases.size(); ++n) {
    const Case& c = cases[n];
    SCOPED_TRACE(c.shape.name);
    WireHttp server([&](const WireRequest& r) {
      return r.target == "/akhir" ? testing_http::redirect_target_answer(r) : c.shape.answer;
    });
    const auto started = std::chrono::steady_clock::now();
    Fetched f = fetch_all(config(server.url("/alih"), c.method));
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(f.error, "");
    EXPECT_LT(took, 1s);
    EXPECT_EQ(f.head.value.at("status"), 200);
    EXPECT_EQ(f.head.value.at("url"), server.url("/akhir"));
    EXPECT_EQ(f.head.value.at("redirected"), true);
    EXPECT_EQ(f.body, std::string(c.method) == "HEAD" ? "" : "akhir");

    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].method, c.method);
    EXPECT_EQ(seen[1].target, "/akhir");
    const std::string cookie = seen[1].header("cookie");
    EXPECT_NE(cookie.find("hop" + std::to_string(n) + "=1"), std::string::npos) << cookie;
    EXPECT_EQ(seen[1].connection, c.shape.reused ? 1u : 2u);
    if (!c.shape.reused) {
      EXPECT_TRUE(server.wait_closed(1, 2s));
    }
  }
}

// Only the head of each hop counts, read as the updater reads it: a
// Location in a trailer leads nowhere (the 3xx is the response, with its
// own body), and odd field lines lead where they lead the updater.
TEST_F(HttpBridgeTest, ReadsEachHopsHeadAsTheUpdaterDoes) {
  for (const auto& shape : testing_http::head_shapes()) {
    SCOPED_TRACE(shape.name);
    WireHttp server([&](const WireRequest& r) {
      return r.target == "/mulai" ? testing_http::at_once(shape.answer) : testing_http::head_shape_target(r);
    });
    Fetched f = fetch_all(config(server.url("/mulai")));
    ASSERT_EQ(f.error, "");
    const auto seen = server.requests();
    if (shape.leads_to.empty()) {
      EXPECT_EQ(f.head.value.at("status"), shape.status);
      EXPECT_EQ(f.body, "abc");
      EXPECT_EQ(seen.size(), 1u);
    } else {
      EXPECT_EQ(f.head.value.at("status"), 200);
      EXPECT_EQ(f.body, shape.leads_to);
      ASSERT_EQ(seen.size(), 2u);
      EXPECT_EQ(seen[1].target, shape.leads_to);
    }
  }
}

// Content-Length fields that disagree with one another fail the request,
// before any of the body is given and on any hop; ones that agree do not.
TEST_F(HttpBridgeTest, ContentLengthsThatDisagreeFail) {
  const std::string body = "Fact: this is really forty-two bytes long.";
  struct Case {
    const char* lengths;
    const char* error;  // "" for the whole body
  } cases[] = {
      {"Content-Length: 42", ""},
      {"Content-Length: 42, 42", ""},
      {"Content-Length: 42\r\nContent-Length:42 ", ""},
      {"Content-Length: 30,42", "conflicting Content-Length values"},
      {"Content-Length: 42,30", "conflicting Content-Length values"},
      {"Content-Length: 42\r\nContent-Length: 30", "conflicting Content-Length values"},
      {"Content-Length: 30,", "conflicting Content-Length values"},
      {"Content-Length: 030, 30", "conflicting Content-Length values"},
      {"Content-Length: 30s", "invalid Content-Length value"},
      {"Content-Length: 0x20", "invalid Content-Length value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lengths);
    WireHttp server([&](const WireRequest& r) {
      if (r.target == "/alih")
        return testing_http::at_once(std::string("HTTP/1.1 302 Found\r\nLocation: /akhir\r\n") + c.lengths +
                                     "\r\n\r\n" + std::string(42, 'x'));
      return testing_http::at_once(std::string("HTTP/1.1 200 OK\r\n") + c.lengths + "\r\n\r\n" + body,
                                   WireAnswer::Then::close);
    });
    Fetched f = fetch_all(config(server.url("/akhir")));
    EXPECT_EQ(f.error, c.error);
    EXPECT_EQ(f.body, *c.error ? "" : body);
    EXPECT_EQ(f.head.ok, !*c.error);
    Fetched redirected = fetch_all(config(server.url("/alih")));
    EXPECT_EQ(redirected.error, c.error);
    EXPECT_EQ(server.requests().size(), *c.error ? 2u : 3u);
  }
}

// A request for a range asks for the body itself, on every hop, so that
// the range is one of the body's bytes and not of a compressed form of it;
// any other request takes every coding libcurl decodes.
TEST_F(HttpBridgeTest, ARangeAsksForTheBodyItself) {
  LoopbackHttp server([](const SeenRequest& r) {
    if (r.target == "/alih") return Reply{307, "Temporary Redirect", {{"Location", "/isi"}}, ""};
    return Reply{200, "OK", {}, "isi"};
  });
  struct Case {
    const char* name;
    const char* path;
    json headers;
    std::vector<std::string> encodings;  // the Accept-Encoding of each hop
  } cases[] = {
      {"no range", "/isi", json::array(), {"deflate, gzip, br, zstd"}},
      {"a range", "/isi", json::array({json::array({"Range", "bytes=0-10"})}), {"identity"}},
      {"a range named in lower case",
       "/isi",
       json::array({json::array({"range", "bytes=5-"})}),
       {"identity"}},
      {"a range, redirected",
       "/alih",
       json::array({json::array({"Range", "bytes=0-10"})}),
       {"identity", "identity"}},
      {"no range, redirected",
       "/alih",
       json::array(),
       {"deflate, gzip, br, zstd", "deflate, gzip, br, zstd"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = server.requests().size();
    Fetched f = fetch_all(config(server.url(c.path), "GET", c.headers));
    ASSERT_EQ(f.error, "");
    const auto seen = server.requests();
    std::vector<std::string> sent;
    for (auto i = before; i < seen.size(); ++i) sent.push_back(seen[i].header("Accept-Encoding"));
    EXPECT_EQ(sent, c.encodings);
  }
}

// The other modes on a redirect whose body goes on: "error" fails with the
// head, the body unread; "manual" hands the page the answer, body and all.
TEST_F(HttpBridgeTest, RedirectModesErrorAndManualOnABodyThatGoesOn) {
  const std::string head = "HTTP/1.1 302 Found\r\nLocation: /akhir\r\nConnection: close\r\n\r\n";
  WireHttp server([&](const WireRequest& r) {
    if (r.target == "/manual") {
      // Three pieces, then the end of the body, which the connection's end marks.
      WireAnswer a = testing_http::streaming(head);
      a.pieces = 3;
      return a;
    }
    return testing_http::streaming(head);
  });

  json refused = config(server.url("/error"));
  refused["clientConfig"]["redirect"] = "error";
  const auto started = std::chrono::steady_clock::now();
  Fetched f = fetch_all(refused);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
  EXPECT_EQ(f.error, "redirect refused: the request's redirect mode is \"error\"");
  EXPECT_TRUE(server.wait_closed(1, 2s));

  json manual = config(server.url("/manual"));
  manual["clientConfig"]["redirect"] = "manual";
  Fetched m = fetch_all(manual);
  ASSERT_EQ(m.error, "");
  EXPECT_EQ(m.head.value.at("status"), 302);
  EXPECT_EQ(header(m.head.value, "location"), "/akhir");
  EXPECT_EQ(m.body, std::string(3 * 1024, 'x'));

  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].target, "/error");
  EXPECT_EQ(seen[1].target, "/manual");
}

// The user agent is the network layer's: every request carries it, on every
// redirect hop, unless the page set one of its own, which goes instead.
TEST_F(HttpBridgeTest, EveryRequestCarriesTheUserAgentUnlessThePageSetsItsOwn) {
  LoopbackHttp server([](const SeenRequest& r) {
    Reply reply;
    if (r.target == "/pindah") {
      reply.status = 302;
      reply.headers = {{"Location", "/akhir"}};
    }
    return reply;
  });
  using Agents = std::vector<std::string>;
  struct Case {
    const char* what;
    std::string path;
    json headers;
    Agents each_hop;  // the User-Agent values each request carried
  } cases[] = {
      {"none of its own", "/biasa", json::array(), {kAgent}},
      {"its own", "/biasa", json::array({json::array({"User-Agent", "kasir-uji/2"})}), {"kasir-uji/2"}},
      {"its own, lower case",
       "/biasa",
       json::array({json::array({"user-agent", "kasir-uji/3"})}),
       {"kasir-uji/3"}},
      {"an empty one", "/biasa", json::array({json::array({"User-Agent", ""})}), {""}},
      {"none, redirected", "/pindah", json::array(), {kAgent}},
      {"its own, redirected",
       "/pindah",
       json::array({json::array({"User-Agent", "kasir-uji/4"})}),
       {"kasir-uji/4"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = server.requests().size();
    ASSERT_EQ(fetch_all(config(server.url(c.path), "GET", c.headers)).error, "");
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), before + (c.path == "/pindah" ? 2 : 1));
    for (std::size_t i = before; i < seen.size(); ++i) EXPECT_EQ(seen[i].all("user-agent"), c.each_hop) << i;
  }
}

// "error" fails at the first redirect answer and "manual" gives the page that
// answer itself (as the fetch of Node and Deno do); neither sends a second hop.
TEST_F(HttpBridgeTest, RedirectModesErrorAndManualStopAtTheFirstAnswer) {
  LoopbackHttp server([](const SeenRequest& r) {
    Reply reply;
    reply.status = std::stoi(r.target.substr(1, 3));
    reply.reason = "Pindah";
    if (r.target.size() == 4) reply.headers = {{"Location", "/akhir"}};
    reply.body = "pindah";
    return reply;
  });
  struct Case {
    const char* mode;
    const char* path;  // "/3xx", or "/3xx-" for a redirect status without a location
    const char* method;
    bool fails;
  } cases[] = {
      {"error", "/301", "GET", true},    {"error", "/302", "POST", true},   {"error", "/303", "POST", true},
      {"error", "/307", "POST", true},   {"error", "/308", "PUT", true},    {"error", "/302-", "GET", true},
      {"manual", "/301", "GET", false},  {"manual", "/302", "POST", false}, {"manual", "/303", "POST", false},
      {"manual", "/307", "POST", false}, {"manual", "/308", "PUT", false},  {"follow", "/302-", "GET", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.method + " " + c.path);
    const std::size_t before = server.requests().size();
    const bool with_body = std::string(c.method) != "GET";
    json cfg = config(server.url(c.path), c.method, json::array(),
                      with_body ? std::optional<std::string>("isi") : std::nullopt);
    cfg["clientConfig"]["redirect"] = c.mode;
    Fetched f = fetch_all(cfg);
    EXPECT_EQ(server.requests().size(), before + 1);
    if (c.fails) {
      EXPECT_EQ(f.error, "redirect refused: the request's redirect mode is \"error\"");
      continue;
    }
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(f.head.value.at("status"), std::stoi(std::string(c.path).substr(1, 3)));
    EXPECT_EQ(f.head.value.at("statusText"), "Pindah");
    EXPECT_EQ(f.head.value.at("url"), server.url(c.path));
    EXPECT_EQ(f.head.value.at("redirected"), false);
    EXPECT_EQ(header(f.head.value, "location"), std::string(c.path).size() == 4 ? "/akhir" : "<absent>");
    EXPECT_EQ(f.body, "pindah");
  }
  json bad = config(server.url("/301"));
  bad["clientConfig"]["redirect"] = "ikut";
  EXPECT_EQ(call("fetch", bad).value,
            "invalid args `clientConfig` for command `fetch`: redirect must be follow, error or manual");
}

TEST_F(HttpBridgeTest, TheProxyVariablesPickTheProxy) {
  const std::string url = "http://" + testing_http::kProxiedHost + "/harga";
  for (const auto& c : testing_http::http_proxy_cases()) {
    SCOPED_TRACE(c.name);
    LoopbackHttp a(testing_http::answer_as_proxy), b(testing_http::answer_as_proxy);
    testing_http::ProxyVariables set(testing_http::with_proxies(c, a, b));
    Fetched f = fetch_all(config(url));
    EXPECT_EQ(a.requests().size(), c.through == 'A' ? 1u : 0u);
    EXPECT_EQ(b.requests().size(), c.through == 'B' ? 1u : 0u);
    if (!c.through) {
      EXPECT_NE(f.error.find("resolve host"), std::string::npos) << f.error;
      continue;
    }
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(f.head.value.at("status"), 200);
    EXPECT_EQ(f.head.value.at("url"), url);
    EXPECT_EQ(f.body, "via proxy " + url);
  }
}

TEST_F(HttpBridgeTest, LoopbackAddressesGoDirectWhateverTheProxy) {
  LoopbackHttp server([](const SeenRequest&) { return Reply{200, "OK", {}, "langsung"}; });
  LoopbackHttp proxy(testing_http::answer_as_proxy);
  testing_http::ProxyVariables set(
      {{"http_proxy", proxy.url("")}, {"HTTPS_PROXY", proxy.url("")}, {"ALL_PROXY", proxy.url("")}});
  const std::string port = std::to_string(server.port());
  for (const std::string& url :
       {server.url("/a"), "http://localhost:" + port + "/a", "http://127.1:" + port + "/a"}) {
    Fetched f = fetch_all(config(url));
    ASSERT_EQ(f.error, "") << url;
    EXPECT_EQ(f.body, "langsung") << url;
  }
  EXPECT_EQ(server.requests().size(), 3u);
  EXPECT_TRUE(proxy.requests().empty());
}

// Each hop goes through the proxy of its own scheme and host: a loopback
// hop direct, an http hop through http's proxy, an https hop tunnelled
// through https's.
TEST_F(HttpBridgeTest, EachRedirectHopPicksItsOwnProxy) {
  const std::string away = "http://" + testing_http::kProxiedHost + "/lewat";
  const std::string secure = "https://" + testing_http::kProxiedHost + "/aman";
  LoopbackHttp server([&](const SeenRequest& r) {
    return Reply{302, "Found", {{"Location", r.target == "/mulai" ? away : secure}}, ""};
  });
  LoopbackHttp http_proxy([&](const SeenRequest&) {
    return Reply{302, "Found", {{"Location", server.url("/pulang")}}, ""};
  });
  LoopbackHttp https_proxy(testing_http::answer_as_proxy);
  testing_http::ProxyVariables set(
      {{"HTTP_PROXY", http_proxy.url("")}, {"https_proxy", https_proxy.url("")}});

  Fetched f = fetch_all(config(server.url("/mulai")));
  EXPECT_NE(f.error.find("CONNECT"), std::string::npos) << f.error;
  auto direct = server.requests();
  ASSERT_EQ(direct.size(), 2u);
  EXPECT_EQ(direct[0].target, "/mulai");
  EXPECT_EQ(direct[1].target, "/pulang");
  ASSERT_EQ(http_proxy.requests().size(), 1u);
  EXPECT_EQ(http_proxy.requests()[0].target, away);
  ASSERT_EQ(https_proxy.requests().size(), 1u);
  EXPECT_EQ(https_proxy.requests()[0].method, "CONNECT");
  EXPECT_EQ(https_proxy.requests()[0].target, testing_http::kProxiedHost + ":443");
}

// A proxy that asks for credentials which it was not given, or not the
// right ones, fails the request as a network error, over http as over an
// https tunnel, with one message; with the right ones nothing changes.
TEST_F(HttpBridgeTest, AProxysDemandForCredentialsIsANetworkError) {
  const std::string right = base64_encode("kasir:benar");
  LoopbackHttp proxy(
      [&](const SeenRequest& r) { return testing_http::answer_as_proxy_with_password(r, right); });
  const std::string refusal = "the proxy refused the request (407 Proxy Authentication Required)";
  struct Case {
    const char* scheme;
    const char* credentials;  // in the proxy's address
    bool admitted;
  } cases[] = {
      {"http", "", false},  {"http", "kasir:salah@", false},  {"http", "kasir:benar@", true},
      {"https", "", false}, {"https", "kasir:salah@", false}, {"https", "kasir:benar@", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.scheme) + " " + c.credentials);
    const std::string via =
        "http://" + std::string(c.credentials) + "127.0.0.1:" + std::to_string(proxy.port());
    testing_http::ProxyVariables set(testing_http::Variables{{std::string(c.scheme) + "_proxy", via}});
    const std::string url = std::string(c.scheme) + "://" + testing_http::kProxiedHost + "/api/v1/health";
    const std::size_t before = proxy.requests().size();
    Fetched f = fetch_all(config(url));
    ASSERT_EQ(proxy.requests().size(), before + 1);
    if (!c.admitted) {
      EXPECT_EQ(f.error, refusal);
      EXPECT_FALSE(f.head.ok);
    } else if (std::string(c.scheme) == "http") {
      ASSERT_EQ(f.error, "");
      EXPECT_EQ(f.body, "via proxy " + url);
    } else {
      // The tunnel is made, and then closed by the proxy before any TLS.
      EXPECT_EQ(proxy.requests().back().method, "CONNECT");
      EXPECT_NE(f.error, refusal);
      EXPECT_EQ(f.error.find("407"), std::string::npos) << f.error;
    }
  }
}

TEST_F(HttpBridgeTest, ConnectionRefused) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);  // nobody listens on this port now
  Fetched f = fetch_all(config("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/"));
  EXPECT_NE(f.error.find("onnect"), std::string::npos) << f.error;
}

TEST_F(HttpBridgeTest, CancelWhileServerNeverAnswers) {
  LoopbackHttp server(never_answers);
  auto [rid, send] = waiting_on(server, "/diam");
  ASSERT_TRUE(server.wait_requests(1, 10s));
  EXPECT_FALSE(send.ready());

  Answer cancelled = call("fetch_cancel", {{"rid", rid}});
  EXPECT_TRUE(cancelled.ok);
  EXPECT_EQ(cancelled.value, nullptr);
  // The connection closes with the cancel, not once the transfer next looks.
  EXPECT_TRUE(server.wait_closed(1, 250ms)) << "the transfer was not aborted at once";
  Answer sent = send.get();
  EXPECT_FALSE(sent.ok);
  EXPECT_EQ(sent.value, "request cancelled");

  Answer again = call("fetch_send", {{"rid", rid}});
  EXPECT_EQ(again.value, "unknown request id " + std::to_string(rid.get<int>()));
  EXPECT_TRUE(call("fetch_cancel", {{"rid", rid}}).ok);  // cancelling twice is harmless
}

TEST_F(HttpBridgeTest, CancelBodyWhileItStalls) {
  LoopbackHttp server([](const SeenRequest&) {
    Reply reply;
    reply.body = "awal";
    reply.announced = 1000;
    return reply;
  });
  Answer rid = call("fetch", config(server.url("/lambat")));
  ASSERT_TRUE(rid.ok);
  Answer head = call("fetch_send", {{"rid", rid.value}});
  ASSERT_TRUE(head.ok);
  std::string got;
  while (got.size() < 4) {
    Answer piece = call("fetch_read_body", {{"rid", rid.value}});
    ASSERT_TRUE(piece.ok);
    ASSERT_FALSE(piece.value.at("done").get<bool>());
    got += *base64_decode(piece.value.at("data").get<std::string>());
  }
  EXPECT_EQ(got, "awal");
  auto read = start("fetch_read_body", {{"rid", rid.value}});
  EXPECT_TRUE(call("fetch_cancel_body", {{"rid", rid.value}}).ok);
  Answer r = read.get();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.value, "request cancelled");
  EXPECT_TRUE(server.wait_closed(1, 10s)) << "the transfer was not aborted";
}

TEST_F(HttpBridgeTest, ClosingTheBridgeAbortsItsTransfers) {
  LoopbackHttp server(never_answers);
  auto [rid, send] = waiting_on(server, "/diam");
  ASSERT_TRUE(server.wait_requests(1, 10s));
  bridge_.reset();
  EXPECT_FALSE(send.get().ok);
  EXPECT_TRUE(server.wait_closed(1, 10s));
}

TEST_F(HttpBridgeTest, UnreadBodyPausesTheTransferAndThenEndsIt) {
  LoopbackHttp server([](const SeenRequest&) {
    Reply reply;
    reply.body = std::string(4 * 1024 * 1024, 'b');
    return reply;
  });
  bridge_ = make_bridge({.max_unread = 64 * 1024, .stall = std::chrono::milliseconds(300)});
  Answer rid = call("fetch", config(server.url("/besar")));
  ASSERT_TRUE(call("fetch_send", {{"rid", rid.value}}).ok);
  // The page does not read for longer than the stall limit.
  std::this_thread::sleep_for(1s);
  std::size_t got = 0;
  std::string error;
  for (int i = 0; i < 100 && error.empty(); ++i) {
    Answer piece = call("fetch_read_body", {{"rid", rid.value}});
    if (!piece.ok)
      error = piece.value;
    else
      got += base64_decode(piece.value.at("data").get<std::string>())->size();
  }
  EXPECT_EQ(error, "the response body was not read");
  EXPECT_LT(got, 4u * 1024 * 1024);
  EXPECT_GE(got, 64u * 1024);
}

// A response the page dropped is let go once it has been left alone for the
// stall time; one the page is reading, however slowly, is kept.
TEST_F(HttpBridgeTest, DroppedResponsesAreLetGoAndOnesBeingReadAreKept) {
  const std::string big(1024 * 1024, 'r');
  LoopbackHttp server([&](const SeenRequest& r) {
    Reply reply;
    reply.body = r.target == "/besar" ? big : "kecil";
    return reply;
  });
  bridge_ = make_bridge({.max_unread = 64 * 1024, .stall = std::chrono::milliseconds(300)});
  Answer dropped = call("fetch", config(server.url("/kecil")));
  ASSERT_TRUE(call("fetch_send", {{"rid", dropped.value}}).ok);
  Answer reading = call("fetch", config(server.url("/besar")));
  ASSERT_TRUE(call("fetch_send", {{"rid", reading.value}}).ok);

  std::string got;
  bool done = false;
  for (int i = 0; i < 200 && !done; ++i) {
    // Each new request looks for dropped ones; the page reads in between.
    std::this_thread::sleep_for(100ms);
    ASSERT_EQ(fetch_all(config(server.url("/kecil"))).body, "kecil");
    Answer piece = call("fetch_read_body", {{"rid", reading.value}});
    ASSERT_TRUE(piece.ok) << piece.value;
    got += *base64_decode(piece.value.at("data").get<std::string>());
    done = piece.value.at("done").get<bool>();
  }
  EXPECT_TRUE(done);
  EXPECT_EQ(got, big);
  EXPECT_EQ(call("fetch_read_body", {{"rid", dropped.value}}).value,
            "unknown request id " + std::to_string(dropped.value.get<int>()));
}

// A watch hears how the transfer ends without taking bytes: a failure after
// the head at once, while the page reads nothing; and since it is no read,
// the transfer still pauses and a dropped response is still let go.
TEST_F(HttpBridgeTest, AWatchHearsTheEndOfTheTransferWithoutTakingBytes) {
  LoopbackHttp server([](const SeenRequest& r) {
    Reply reply;
    if (r.target == "/putus") {  // the head and four bytes of a thousand, then the connection closes
      reply.body = "awal";
      reply.announced = 1000;
      reply.cut_short = true;
      reply.pieces = 2;
      reply.gap = 100ms;
    } else if (r.target == "/diam") {  // the head and four bytes, then nothing
      reply.body = "awal";
      reply.announced = 1000;
    } else if (r.target == "/besar") {
      reply.body = std::string(1024 * 1024, 'b');
    } else {
      reply.body = "kecil";
    }
    return reply;
  });
  // The unread bytes of all answers may reach 64 KiB only while a read waits.
  bridge_ = make_bridge({.max_unread_total = 64 * 1024, .stall = 300ms});
  const std::string cut = "transfer closed with 996 bytes remaining to read";
  const std::string unread = "the response body was not read";
  struct Case {
    const char* path;
    std::string watch;  // its answer: "null", or the failure
    std::string then;   // what reads give afterwards: the bytes ("..." for a part), then the end
  } cases[] = {
      {"/kecil", "null", "kecil|done"},
      {"/putus", cut, "awal|" + cut},
      // No read waits: the transfer pauses short of the megabyte and fails unread.
      {"/besar", unread, "...|" + unread},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Answer rid = call("fetch", config(server.url(c.path)));
    ASSERT_TRUE(call("fetch_send", {{"rid", rid.value}}).ok);
    Answer watched = start("fetch_read_body", {{"rid", rid.value}, {"watch", true}}).get();
    EXPECT_EQ(watched.ok ? watched.value.dump() : watched.value.get<std::string>(), c.watch);
    std::string bytes, end;
    for (int i = 0; i < 100 && end.empty(); ++i) {
      Answer piece = call("fetch_read_body", {{"rid", rid.value}});
      if (!piece.ok) {
        end = piece.value.get<std::string>();
        continue;
      }
      bytes += *base64_decode(piece.value.at("data").get<std::string>());
      if (piece.value.at("done").get<bool>()) end = "done";
    }
    if (c.then.starts_with("...|")) {
      EXPECT_LT(bytes.size(), 1024u * 1024);
      bytes = "...";
    }
    EXPECT_EQ(bytes + "|" + end, c.then);
  }

  // A response left alone with a watch counts as dropped all the same: the
  // next request lets it go, and the watch hears that.
  Answer held = call("fetch", config(server.url("/diam")));
  ASSERT_TRUE(call("fetch_send", {{"rid", held.value}}).ok);
  auto watch = start("fetch_read_body", {{"rid", held.value}, {"watch", true}});
  std::this_thread::sleep_for(500ms);
  EXPECT_FALSE(watch.ready());
  ASSERT_EQ(fetch_all(config(server.url("/kecil"))).body, "kecil");
  Answer let_go = watch.get();
  EXPECT_FALSE(let_go.ok);
  EXPECT_EQ(let_go.value, "request cancelled");
  EXPECT_TRUE(server.wait_closed(1, 10s));

  Answer rid = call("fetch", config(server.url("/kecil")));
  EXPECT_EQ(call("fetch_read_body", {{"rid", rid.value}, {"watch", "ya"}}).value,
            "invalid args `watch` for command `fetch_read_body`: expected a boolean");
}

TEST_F(HttpBridgeTest, CookiesAreSentBackAndSurviveARestart) {
  LoopbackHttp server([](const SeenRequest& r) {
    Reply reply;
    if (r.target == "/masuk")
      reply.headers = {{"Set-Cookie", "sesi=abc123; Max-Age=3600; Path=/; HttpOnly"},
                       {"Set-Cookie", "sementara=1; Path=/"}};
    return reply;
  });
  ASSERT_EQ(fetch_all(config(server.url("/masuk"))).error, "");
  ASSERT_EQ(fetch_all(config(server.url("/api/v1/saya"))).error, "");
  EXPECT_EQ(server.requests().at(1).header("cookie").find("sesi=abc123") != std::string::npos, true)
      << server.requests().at(1).header("cookie");

  const std::string jar = bridge_->cookie_jar_path();
  EXPECT_EQ(jar, data_dir_ + "/cookies.txt");
  struct stat st {};
  ASSERT_EQ(stat(jar.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(data_dir_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  bridge_.reset();  // the program ends; a new start reads the jar again
  bridge_ = make_bridge();
  ASSERT_EQ(fetch_all(config(server.url("/api/v1/lagi"))).error, "");
  const std::string cookie = server.requests().at(2).header("cookie");
  EXPECT_NE(cookie.find("sesi=abc123"), std::string::npos) << cookie;
  EXPECT_NE(cookie.find("sementara=1"), std::string::npos) << cookie;
  ASSERT_EQ(stat(jar.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// With credentials "omit" the jar is neither read nor written, as with
// fetch; every other credentials mode uses it.
TEST_F(HttpBridgeTest, CredentialsOmitSendsNoCookieAndKeepsNone) {
  LoopbackHttp server([](const SeenRequest& r) {
    Reply reply;
    if (r.target == "/masuk") reply.headers = {{"Set-Cookie", "sesi=abc123; Path=/"}};
    if (r.target == "/sehat") reply.headers = {{"Set-Cookie", "jejak=1; Path=/"}};
    return reply;
  });
  auto with = [&](const std::string& path, const char* credentials) {
    json cfg = config(server.url(path));
    if (credentials) cfg["clientConfig"]["credentials"] = credentials;
    EXPECT_EQ(fetch_all(cfg).error, "") << path;
    return server.requests().back();
  };
  with("/masuk", nullptr);
  const SeenRequest omitted = with("/sehat", "omit");
  EXPECT_FALSE(omitted.has("cookie")) << omitted.header("cookie");
  for (const char* mode : {"include", "same-origin", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(mode ? mode : "(not given)");
    EXPECT_EQ(with("/api/v1/saya", mode).header("cookie"), "sesi=abc123");
  }
  std::ifstream jar(bridge_->cookie_jar_path());
  const std::string kept((std::istreambuf_iterator<char>(jar)), std::istreambuf_iterator<char>());
  EXPECT_NE(kept.find("sesi"), std::string::npos);
  EXPECT_EQ(kept.find("jejak"), std::string::npos);

  json bad = config(server.url("/"));
  bad["clientConfig"]["credentials"] = "never";
  EXPECT_EQ(
      call("fetch", bad).value,
      "invalid args `clientConfig` for command `fetch`: credentials must be omit, same-origin or include");
}

// However many requests wait on a server that never answers, they hold at
// most a host's share of connections, and a request to another server goes
// through; cancelling them closes what they hold.
TEST_F(HttpBridgeTest, RequestsWaitingOnASilentServerHoldUpNoOtherServer) {
  constexpr int kWaiting = 600;
  LoopbackHttp silent(never_answers);
  LoopbackHttp answering([](const SeenRequest&) {
    Reply reply;
    reply.body = "ada";
    return reply;
  });
  std::vector<Waiting> waiting;
  for (int i = 0; i < kWaiting; ++i) waiting.push_back(waiting_on(silent, "/diam/" + std::to_string(i)));
  ASSERT_TRUE(silent.wait_requests(CurlLoop::kConnectionsPerHost, 10s));
  Fetched f = fetch_all(config(answering.url("/")));
  EXPECT_EQ(f.error, "");
  EXPECT_EQ(f.body, "ada");
  EXPECT_EQ(silent.requests().size(), static_cast<std::size_t>(CurlLoop::kConnectionsPerHost));
  for (auto& w : waiting) EXPECT_FALSE(w.send.ready());

  for (const auto& w : waiting) EXPECT_TRUE(call("fetch_cancel", {{"rid", w.rid}}).ok);
  for (auto& w : waiting) EXPECT_EQ(w.send.get().value, "request cancelled");
  EXPECT_TRUE(silent.wait_closed(CurlLoop::kConnectionsPerHost, 10s));
}

// A page that is gone takes its requests with it: each is cancelled, its
// connection closed at once, and the host is free for the next page's
// requests; another page's requests go on.
TEST_F(HttpBridgeTest, RequestsEndWithTheirPage) {
  LoopbackHttp server([](const SeenRequest& r) {
    if (r.target.starts_with("/diam")) return never_answers(r);
    Reply reply;
    reply.body = "sehat";
    return reply;
  });
  LoopbackHttp other(never_answers);
  std::vector<Waiting> gone;
  for (int i = 0; i < 20; ++i) gone.push_back(waiting_on(server, "/diam/" + std::to_string(i)));
  page_ = 2;
  Waiting stays = waiting_on(other, "/lain");
  ASSERT_TRUE(server.wait_requests(CurlLoop::kConnectionsPerHost, 10s));
  ASSERT_TRUE(other.wait_requests(1, 10s));

  bridge_->page_ended(1);
  page_ = 3;
  for (auto& w : gone) EXPECT_EQ(w.send.get().value, "request cancelled");
  EXPECT_TRUE(server.wait_closed(CurlLoop::kConnectionsPerHost, 1s));
  Fetched next = fetch_all(config(server.url("/api/v1/health")));
  EXPECT_EQ(next.error, "");
  EXPECT_EQ(next.body, "sehat");
  EXPECT_EQ(call("fetch_send", {{"rid", gone.front().rid}}).value,
            "unknown request id " + gone.front().rid.dump());
  EXPECT_FALSE(stays.send.ready());

  page_ = 2;
  EXPECT_TRUE(call("fetch_cancel", {{"rid", stays.rid}}).ok);
  EXPECT_EQ(stays.send.get().value, "request cancelled");
}

/// Body limits under which answers held unread are tried: the defaults,
/// and limits so small that the bound on all unread bytes together is
/// reached while the page still reads some of them.
struct HeldCase {
  const char* name;
  HttpBodyLimits limits;
  std::size_t body_size;
};

class HeldAnswersTest : public HttpBridgeTest, public ::testing::WithParamInterface<HeldCase> {};

// Answers that the page has read half way and holds give up their place
// among their host's six: a new request to that server answers at once,
// and every held answer then reads to its end, byte for byte.
TEST_P(HeldAnswersTest, AnswersLeftUnreadHoldUpNoNewRequestToTheirServer) {
  constexpr int kHeld = 12;
  const std::size_t size = GetParam().body_size;
  bridge_ = make_bridge(GetParam().limits);
  std::string pattern(size, '\0');
  for (std::size_t i = 0; i < size; ++i) pattern[i] = static_cast<char>((i * 7 + i / 4093) & 0xFF);
  LoopbackHttp server([&](const SeenRequest& r) {
    Reply reply;
    reply.body = r.target == "/baru" ? "baru" : pattern;
    return reply;
  });
  struct Held {
    json rid;
    std::string body;
  };
  std::vector<Held> held(kHeld);
  for (auto& h : held) {
    Answer rid = call("fetch", config(server.url("/besar")));
    ASSERT_TRUE(rid.ok) << rid.value;
    h.rid = rid.value;
    ASSERT_TRUE(call("fetch_send", {{"rid", h.rid}}).ok);
    while (h.body.size() < size / 2) {
      Answer piece = call("fetch_read_body", {{"rid", h.rid}});
      ASSERT_TRUE(piece.ok) << piece.value;
      h.body += *base64_decode(piece.value.at("data").get<std::string>());
    }
  }
  EXPECT_EQ(server.requests().size(), static_cast<std::size_t>(kHeld));

  const auto asked = std::chrono::steady_clock::now();
  Fetched fresh = fetch_all(config(server.url("/baru")));
  EXPECT_EQ(fresh.error, "");
  EXPECT_EQ(fresh.body, "baru");
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);

  for (auto& h : held) {
    for (bool done = false; !done;) {
      Answer piece = call("fetch_read_body", {{"rid", h.rid}});
      ASSERT_TRUE(piece.ok) << piece.value;
      h.body += *base64_decode(piece.value.at("data").get<std::string>());
      done = piece.value.at("done").get<bool>();
    }
    EXPECT_TRUE(h.body == pattern) << "read " << h.body.size() << " of " << size;
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, HeldAnswersTest,
                         ::testing::Values(HeldCase{"defaults", {}, 16u << 20},
                                           HeldCase{"tight", {256u << 10, 1u << 20, 64u << 10}, 2u << 20}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpBridgeTest, RefusedBeforeAnyRequest) {
  struct Case {
    json args;
    std::string refusal;
  } cases[] = {
      {config("file:///etc/passwd"), "url not allowed on the configured scope: file:///etc/passwd"},
      {config("ftp://127.0.0.1/x"), "url not allowed on the configured scope: ftp://127.0.0.1/x"},
      {config("HTTP://127.0.0.1/"), "url not allowed on the configured scope: HTTP://127.0.0.1/"},
      {config("http://kasir:pin@127.0.0.1:1/"), "the address includes credentials"},
      {config("http://kasir@127.0.0.1:1/"), "the address includes credentials"},
      {config("http://:pin@127.0.0.1:1/"), "the address includes credentials"},
      {json::object(),
       "invalid args `clientConfig` for command `fetch`: command fetch missing required key "
       "clientConfig"},
      {config("http://127.0.0.1:1/", "GET", json::array({json::array({"X-A", "1\r\nX-B: 2"})})),
       "invalid header value for X-A"},
      {config("http://127.0.0.1:1/", "GET", json::array({json::array({"Bad Name", "1"})})),
       "invalid header name Bad Name"},
      {config("http://127.0.0.1:1/", "GET", json::array(), "isi"), "a GET request cannot have a body"},
      {config("http://127.0.0.1:1/", "trace"), "method trace is not allowed"},
      {{{"clientConfig", {{"url", "http://127.0.0.1:1/"}, {"data", "bukan base64!"}}}},
       "invalid args `clientConfig` for command `fetch`: data must be a Base64 text or null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    Answer a = call("fetch", c.args);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.value, c.refusal);
  }
  // A grant without a scope admits no address.
  CommandGrant bare;
  bare.window_labels.emplace_back("main");
  Answer a = testing_calls::call(*bridge_, "fetch", config("http://127.0.0.1/"), {&bare});
  EXPECT_EQ(a.value, "url not allowed on the configured scope: http://127.0.0.1/");

  EXPECT_EQ(call("fetch_read_body", {{"rid", 4242}}).value, "unknown request id 4242");
  EXPECT_EQ(call("fetch_send", json::object()).value,
            "invalid args `rid` for command `fetch_send`: command fetch_send missing required key rid");
  bool offered = true;
  testing_calls::start(*bridge_, "fetch_stream", json::object(), {}, &offered);
  EXPECT_FALSE(offered);
}

}  // namespace
}  // namespace shell
