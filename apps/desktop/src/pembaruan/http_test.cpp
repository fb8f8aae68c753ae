#include "http.hpp"

#include <gtest/gtest.h>

#include <future>

#include "shell/testing/head_shapes.hpp"
#include "shell/testing/loopback_http.hpp"
#include "shell/testing/proxy.hpp"
#include "shell/testing/redirect_shapes.hpp"

namespace pembaruan {
namespace {

using testing_http::LoopbackHttp;
using testing_http::ProxyVariables;
using testing_http::Reply;
using testing_http::SeenRequest;
using testing_http::WireAnswer;
using testing_http::WireHttp;
using testing_http::WireRequest;
using namespace std::chrono_literals;

class Ambil : public ::testing::Test {
 protected:
  /// A GET of `url` with plain http allowed and the manifest's time-out.
  static PermintaanHttp permintaan(const std::string& url) {
    PermintaanHttp p;
    p.url = url;
    p.accept = "application/json";
    p.user_agent = user_agent_pembaru();
    p.batas_waktu = 10s;
    p.izinkan_http = true;
    return p;
  }
  shell::Result<JawabanHttp> get(const std::string& url) { return get(permintaan(url)); }
  /// The request's answer, waited for.
  shell::Result<JawabanHttp> get(PermintaanHttp p) {
    auto janji = std::make_shared<std::promise<shell::Result<JawabanHttp>>>();
    auto hasil = janji->get_future();
    ambil(runtime, std::move(p), [janji](shell::Result<JawabanHttp> h) { janji->set_value(std::move(h)); });
    if (hasil.wait_for(20s) != std::future_status::ready) return shell::fail("no answer within 20 s");
    return hasil.get();
  }

  // Stopped first: it ends the transfers still waiting on the servers.
  shell::Runtime runtime;
};

// Redirects are followed as far as libcurl's own following went: any 3xx
// with a location, at most ten, the redirect answers' bodies dropped, the
// address's user and password only to its own scheme, host and port.
TEST_F(Ambil, FollowsRedirects) {
  LoopbackHttp other([](const SeenRequest& r) {
    return Reply{200, "OK", {}, "lain " + r.header("Authorization")};
  });
  LoopbackHttp server([&](const SeenRequest& r) -> Reply {
    const std::string& t = r.target;
    if (t.starts_with("/s/"))
      return Reply{std::stoi(t.substr(3)), "Pindah", {{"Location", "/akhir"}}, "pindah"};
    if (t.starts_with("/n/")) {
      const int n = std::stoi(t.substr(3));
      if (n > 0) return Reply{302, "Found", {{"Location", "/n/" + std::to_string(n - 1)}}, "pindah"};
    }
    if (t == "/tanpa-lokasi") return Reply{302, "Found", {}, "di sini"};
    if (t == "/spasi") return Reply{302, "Found", {{"Location", "/tujuan akhir"}}, ""};
    if (t == "/ftp") return Reply{302, "Found", {{"Location", "ftp://127.0.0.1/berkas"}}, ""};
    if (t == "/lain") return Reply{302, "Found", {{"Location", other.url("/akhir")}}, ""};
    return Reply{200, "OK", {}, "akhir " + r.header("Authorization")};
  });
  struct Case {
    std::string path;
    long status;
    std::string body;  // or the failure
    std::size_t requests;
    std::string last_target = "/akhir";
  } cases[] = {
      {"/s/301", 200, "akhir ", 2},
      {"/s/302", 200, "akhir ", 2},
      {"/s/303", 200, "akhir ", 2},
      {"/s/307", 200, "akhir ", 2},
      {"/s/308", 200, "akhir ", 2},
      {"/n/10", 200, "akhir ", 11, "/n/0"},
      {"/n/11", 0, "Maximum (10) redirects followed", 11, "/n/1"},
      {"/tanpa-lokasi", 302, "di sini", 1, "/tanpa-lokasi"},
      {"/spasi", 200, "akhir ", 2, "/tujuan%20akhir"},
      {"/ftp", 0, "Protocol \"ftp\" not supported or disabled in libcurl", 1, "/ftp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::size_t before = server.requests().size();
    auto jawab = get(server.url(c.path));
    if (c.status == 0) {
      ASSERT_FALSE(jawab);
      EXPECT_EQ(jawab.error(), c.body);
    } else {
      ASSERT_TRUE(jawab) << jawab.error();
      EXPECT_EQ(jawab->status, c.status);
      EXPECT_EQ(jawab->body, c.body);
    }
    auto seen = server.requests();
    ASSERT_EQ(seen.size(), before + c.requests);
    EXPECT_EQ(seen.back().target, c.last_target);
    for (auto i = before; i < seen.size(); ++i)
      EXPECT_EQ(seen[i].all("Accept"), std::vector<std::string>{"application/json"});
  }

  const std::string with_user = "http://kasir:r%40hasia@127.0.0.1:" + std::to_string(server.port());
  auto same = get(with_user + "/s/302");
  ASSERT_TRUE(same) << same.error();
  EXPECT_EQ(same->body, "akhir Basic a2FzaXI6ckBoYXNpYQ==");
  auto away = get(with_user + "/lain");
  ASSERT_TRUE(away) << away.error();
  EXPECT_EQ(away->body, "lain ");
}

// A redirect goes on to its target as soon as its head is in, whatever its
// body does. Its connection carries the next hop when the body came whole
// with the head, and is closed otherwise, the body unread.
TEST_F(Ambil, ARedirectIsFollowedOnceItsHeadIsIn) {
  auto shapes = testing_http::redirect_shapes();
  // Any 3xx with a location redirects, as with libcurl's own following.
  shapes.push_back({"304 with a location, no body",
                    testing_http::at_once("HTTP/1.1 304 Not Modified\r\nLocation: /akhir\r\n\r\n"), true});
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.name);
    WireHttp server([&](const WireRequest& r) {
      return r.target == "/akhir" ? testing_http::redirect_target_answer(r) : shape.answer;
    });
    const auto started = std::chrono::steady_clock::now();
    auto jawab = get(server.url("/unduh/pembaruan-windows.json"));
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(jawab) << jawab.error();
    EXPECT_LT(took, 1s);
    EXPECT_EQ(jawab->status, 200);
    EXPECT_EQ(jawab->body, "akhir");

    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].target, "/akhir");
    EXPECT_EQ(seen[1].connection, shape.reused ? 1u : 2u);
    if (!shape.reused) {
      EXPECT_TRUE(server.wait_closed(1, 2s));
    }
  }
}

// Only the head of each hop counts, read as the HTTP bridge reads it: a
// Location in a trailer leads nowhere (the 3xx is the answer, its body its
// own), and odd field lines lead where they lead the bridge.
TEST_F(Ambil, ReadsEachHopsHeadAsTheBridgeDoes) {
  for (const auto& shape : testing_http::head_shapes()) {
    SCOPED_TRACE(shape.name);
    WireHttp server([&](const WireRequest& r) {
      return r.target == "/mulai" ? testing_http::at_once(shape.answer) : testing_http::head_shape_target(r);
    });
    auto jawab = get(server.url("/mulai"));
    ASSERT_TRUE(jawab) << jawab.error();
    const auto seen = server.requests();
    if (shape.leads_to.empty()) {
      EXPECT_EQ(jawab->status, shape.status);
      EXPECT_EQ(jawab->body, "abc");
      EXPECT_EQ(seen.size(), 1u);
    } else {
      EXPECT_EQ(jawab->status, 200);
      EXPECT_EQ(jawab->body, shape.leads_to);
      ASSERT_EQ(seen.size(), 2u);
      EXPECT_EQ(seen[1].target, shape.leads_to);
    }
  }
}

// An answer whose Content-Length disagrees with itself fails, on any hop.
TEST_F(Ambil, AContentLengthThatDisagreesWithItselfFails) {
  WireHttp server([](const WireRequest& r) {
    if (r.target == "/alih")
      return testing_http::at_once("HTTP/1.1 302 Found\r\nLocation: /akhir\r\nContent-Length: 0, 3\r\n\r\n");
    return testing_http::at_once("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 5\r\n\r\nakhir");
  });
  for (const char* path : {"/akhir", "/alih"}) {
    auto jawab = get(server.url(path));
    ASSERT_FALSE(jawab) << path;
    EXPECT_EQ(jawab.error(), "conflicting Content-Length values") << path;
  }
  EXPECT_EQ(server.requests().size(), 2u);
}

// Both limits are the whole request's, over every hop: the time-out counts
// from the first hop's start, the limit on receiving nothing from the last
// byte received on any hop.
TEST_F(Ambil, TheLimitsHoldAcrossRedirectHops) {
  const auto late = [](WireAnswer a, std::chrono::milliseconds delay) {
    a.delay = delay;
    return a;
  };
  const WireAnswer redirect =
      testing_http::at_once("HTTP/1.1 302 Found\r\nLocation: /akhir\r\nContent-Length: 0\r\n\r\n");
  const WireAnswer target = testing_http::at_once("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nakhir");
  const WireAnswer silent = testing_http::at_once("", WireAnswer::Then::hold);
  struct Case {
    const char* name;
    std::chrono::milliseconds batas_waktu, batas_diam;
    WireAnswer first, second;
    std::string error;  // none: the target's answer
  } cases[] = {
      {"each hop within the time-out, both together not", 600ms, 0ms, late(redirect, 400ms),
       late(target, 400ms), "no complete answer within 600 ms"},
      {"each hop's wait within the limit on receiving nothing", 0ms, 500ms, late(redirect, 300ms),
       late(target, 300ms), ""},
      {"a silent hop after a redirect whose body goes on", 0ms, 500ms,
       testing_http::streaming("HTTP/1.1 302 Found\r\nLocation: /akhir\r\nConnection: close\r\n\r\n"), silent,
       "no data received for 500 ms"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WireHttp server([&](const WireRequest& r) { return r.target == "/akhir" ? c.second : c.first; });
    PermintaanHttp p = permintaan(server.url("/paket"));
    p.batas_waktu = c.batas_waktu;
    p.batas_diam = c.batas_diam;
    auto jawab = get(std::move(p));
    EXPECT_EQ(server.requests().size(), 2u);
    if (!c.error.empty()) {
      ASSERT_FALSE(jawab);
      EXPECT_EQ(jawab.error(), c.error);
      continue;
    }
    ASSERT_TRUE(jawab) << jawab.error();
    EXPECT_EQ(jawab->body, "akhir");
  }
}

TEST_F(Ambil, TheProxyVariablesPickTheProxy) {
  const std::string url = "http://" + testing_http::kProxiedHost + "/unduh/pembaruan-windows.json";
  for (const auto& c : testing_http::http_proxy_cases()) {
    SCOPED_TRACE(c.name);
    LoopbackHttp a(testing_http::answer_as_proxy), b(testing_http::answer_as_proxy);
    ProxyVariables set(testing_http::with_proxies(c, a, b));
    auto jawab = get(url);
    EXPECT_EQ(a.requests().size(), c.through == 'A' ? 1u : 0u);
    EXPECT_EQ(b.requests().size(), c.through == 'B' ? 1u : 0u);
    if (!c.through) {
      ASSERT_FALSE(jawab);
      EXPECT_NE(jawab.error().find("resolve host"), std::string::npos) << jawab.error();
      continue;
    }
    ASSERT_TRUE(jawab) << jawab.error();
    EXPECT_EQ(jawab->status, 200);
    EXPECT_EQ(jawab->body, "via proxy " + url);
    const SeenRequest asked = (c.through == 'A' ? a : b).requests().at(0);
    EXPECT_EQ(asked.header("User-Agent"), user_agent_pembaru());
  }
}

TEST_F(Ambil, LoopbackAddressesGoDirectWhateverTheProxy) {
  LoopbackHttp server([](const SeenRequest&) { return Reply{200, "OK", {}, "langsung"}; });
  LoopbackHttp proxy(testing_http::answer_as_proxy);
  ProxyVariables set(
      {{"HTTP_PROXY", proxy.url("")}, {"https_proxy", proxy.url("")}, {"all_proxy", proxy.url("")}});
  const std::string port = std::to_string(server.port());
  for (const std::string& url :
       {server.url("/a"), "http://localhost:" + port + "/a", "http://127.1:" + port + "/a"}) {
    auto jawab = get(url);
    ASSERT_TRUE(jawab) << url << ": " << jawab.error();
    EXPECT_EQ(jawab->body, "langsung") << url;
  }
  EXPECT_EQ(server.requests().size(), 3u);
  EXPECT_TRUE(proxy.requests().empty());
}

// Each hop goes through the proxy of its own scheme and host: a loopback
// hop direct, an http hop through http's proxy, an https hop tunnelled
// through https's.
TEST_F(Ambil, EachRedirectHopPicksItsOwnProxy) {
  const std::string away = "http://" + testing_http::kProxiedHost + "/lewat";
  const std::string secure = "https://" + testing_http::kProxiedHost + "/paket.exe";
  LoopbackHttp server([&](const SeenRequest& r) {
    return Reply{302, "Found", {{"Location", r.target == "/mulai" ? away : secure}}, ""};
  });
  LoopbackHttp http_proxy([&](const SeenRequest&) {
    return Reply{302, "Found", {{"Location", server.url("/pulang")}}, ""};
  });
  LoopbackHttp https_proxy(testing_http::answer_as_proxy);
  ProxyVariables set({{"http_proxy", http_proxy.url("")}, {"HTTPS_PROXY", https_proxy.url("")}});

  auto jawab = get(server.url("/mulai"));
  ASSERT_FALSE(jawab);
  EXPECT_NE(jawab.error().find("CONNECT"), std::string::npos) << jawab.error();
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

}  // namespace
}  // namespace pembaruan
