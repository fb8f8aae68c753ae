#include "http.hpp"

#include <gtest/gtest.h>

#include <future>

#include "shell/testing/loopback_http.hpp"
#include "shell/testing/proxy.hpp"

namespace pembaruan {
namespace {

using testing_http::LoopbackHttp;
using testing_http::ProxyVariables;
using testing_http::Reply;
using testing_http::SeenRequest;
using namespace std::chrono_literals;

class Ambil : public ::testing::Test {
 protected:
  /// A GET of `url` with plain http allowed, waited for.
  shell::Result<JawabanHttp> get(const std::string& url) {
    PermintaanHttp p;
    p.url = url;
    p.accept = "application/json";
    p.user_agent = user_agent_pembaru();
    p.batas_waktu = 10s;
    p.izinkan_http = true;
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
