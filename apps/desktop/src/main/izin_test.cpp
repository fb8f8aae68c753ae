/*
 * Checks the table buat_tabel_izin builds, first by its shape and counts and then through the
 * parts that read it. Gate decides command calls, HttpBridge refuses fetches outside the HTTP
 * scope, and Opener refuses addresses outside its list. page_call builds the calls, defaulting to
 * a local page in the window main. RecordingLauncher records what would be opened, so the test
 * sees which addresses got through.
 */
#include "izin.hpp"

#include <gtest/gtest.h>

#include <map>

#include "shell/gate.hpp"
#include "shell/http/bridge.hpp"
#include "shell/opener.hpp"
#include "shell/testing/answers.hpp"

namespace {

using nlohmann::json;

TEST(TabelIzinTest, GrantsExactlyTheListedCommands) {
  const shell::PermissionTable t = buat_tabel_izin();
  // 98 is the ten built-in groups' 93 commands plus the five HTTP ones. Adding or dropping a
  // command in izin.cpp changes this number and the per-group map below.
  EXPECT_EQ(t.granted.size(), 98u);
  EXPECT_TRUE(t.refused.empty());
  EXPECT_FALSE(t.own_commands_listed);

  std::map<std::string, int> per_group;
  for (const auto& [id, grants] : t.granted) {
    ASSERT_EQ(id.rfind("plugin:", 0), 0u) << id;
    // The group lies between the seven characters of "plugin:" and the bar. For
    // "plugin:window|close" the bar is at 13, giving substr(7, 6) = "window".
    per_group[id.substr(7, id.find('|') - 7)]++;
    ASSERT_EQ(grants.size(), 1u) << id;
    const auto& g = grants[0];
    EXPECT_TRUE(g.origin.local) << id;
    ASSERT_EQ(g.window_labels.size(), 1u) << id;
    EXPECT_EQ(g.window_labels[0].text(), "main");
    EXPECT_TRUE(g.webview_labels.empty()) << id;
    // A scope number is expected on HTTP grants and nowhere else.
    EXPECT_EQ(g.scope_number.has_value(), id.starts_with("plugin:http|")) << id;
  }
  const std::map<std::string, int> expected = {{"app", 8},   {"event", 4},   {"http", 5},   {"image", 5},
                                               {"menu", 22}, {"opener", 1},  {"path", 8},   {"resources", 1},
                                               {"tray", 12}, {"webview", 4}, {"window", 28}};
  EXPECT_EQ(per_group, expected);

  const std::map<std::string, std::uint64_t> http = {{"plugin:http|fetch", 1},
                                                     {"plugin:http|fetch_cancel", 2},
                                                     {"plugin:http|fetch_send", 3},
                                                     {"plugin:http|fetch_read_body", 4},
                                                     {"plugin:http|fetch_cancel_body", 5}};
  for (const auto& [id, n] : http) EXPECT_EQ(t.granted.at(id)[0].scope_number, n) << id;

  ASSERT_EQ(t.command_scopes.size(), 5u);
  // Scopes are keyed 1 to 5, matching the numbers on the HTTP grants checked above.
  for (std::uint64_t n = 1; n <= 5; ++n) {
    const auto& scope = t.command_scopes.at(n);
    std::vector<json> allow;
    for (const auto& e : scope.allow) allow.push_back(e.value);
    EXPECT_EQ(json(allow), json::parse(R"([{"url":"http://*"},{"url":"http://*:*"},{"url":"https://*"},
                                           {"url":"https://*:*"}])"));
    EXPECT_TRUE(scope.deny.empty());
  }
  ASSERT_EQ(t.plugin_scopes.size(), 1u);
  std::vector<json> opener;
  for (const auto& e : t.plugin_scopes.at("opener").allow) opener.push_back(e.value);
  EXPECT_EQ(json(opener),
            json::parse(R"([{"url":"mailto:*"},{"url":"tel:*"},{"url":"http://*"},{"url":"https://*"}])"));
}

TEST(TabelIzinTest, OnlyTheWindowAndWebviewQuestionsAreGranted) {
  const shell::PermissionTable t = buat_tabel_izin();
  // The window and webview groups grant only queries and the two internal toggles. These commands
  // must be absent: the writing commands, path openers, and updater or single-instance commands.
  for (const char* absent :
       {"plugin:window|close", "plugin:window|set_title", "plugin:window|set_size", "plugin:window|hide",
        "plugin:window|set_focus", "plugin:webview|create_webview", "plugin:webview|set_webview_size",
        "plugin:opener|open_path", "plugin:opener|reveal_item_in_dir", "plugin:updater|check",
        "plugin:updater|download_and_install", "plugin:single-instance|focus", "plugin:http|fetch_stream"}) {
    EXPECT_EQ(t.granted.count(absent), 0u) << absent;
  }
  for (const char* present :
       {"plugin:app|version", "plugin:app|shell_version", "plugin:window|internal_toggle_maximize",
        "plugin:webview|internal_toggle_devtools", "plugin:opener|open_url"}) {
    EXPECT_EQ(t.granted.count(present), 1u) << present;
  }
}

// The webview label copies the window label, and origin pairs the local flag with the page
// address.
shell::Invoke page_call(std::string command, std::string window = "main", bool local = true,
                        std::string url = "lintara://localhost/index.html") {
  shell::Invoke call;
  call.command = std::move(command);
  call.window_label = std::move(window);
  call.webview_label = call.window_label;
  call.origin = {local, std::move(url)};
  return call;
}

TEST(TabelIzinTest, GateOverTheProgramsTable) {
  const shell::PermissionTable t = buat_tabel_izin();
  shell::Gate gate(t);
  struct Case {
    shell::Invoke call;
    bool allowed;
  } cases[] = {
      {page_call("plugin:app|version"), true},
      {page_call("plugin:http|fetch"), true},
      {page_call("plugin:opener|open_url"), true},
      {page_call("plugin:window|close"), false},
      {page_call("plugin:opener|reveal_item_in_dir"), false},
      {page_call("plugin:updater|check"), false},
      {page_call("cetak_raw"), true},
      {page_call("cetak_raw", "main", false, "https://lain.example/"), false},
      {page_call("plugin:app|version", "main", false, "https://lain.example/"), false},
      {page_call("Plugin:app|version"), true},  // a shell command; the handler answers "not found"
      {page_call("plugin:app|version", "kedua"), false},
      {page_call("daftar_printer", "kedua"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call.command + " from " + c.call.window_label + " " + c.call.origin.url);
    auto d = gate.decide(c.call);
    EXPECT_EQ(d.allowed, c.allowed);
    // A refused call names the command in the fixed form "Command X not allowed by ACL", and an
    // allowed call carries an empty refusal. Commands without the plugin: prefix, such as
    // cetak_raw or the miscased Plugin:app|version, pass from any window of a local origin. Plugin
    // commands pass only from main.
    EXPECT_EQ(d.refusal, c.allowed ? "" : "Command " + c.call.command + " not allowed by ACL");
  }
}

// Records each address instead of opening it and always reports success, so a refused call shows
// up as an empty list.
class RecordingLauncher final : public shell::Launcher {
 public:
  shell::Status open(const std::string& url) override {
    opened.push_back(url);
    return shell::ok();
  }
  std::vector<std::string> opened;
};

TEST(TabelIzinTest, ScopesOfTheHttpBridgeAndTheOpener) {
  const shell::PermissionTable t = buat_tabel_izin();
  shell::Gate gate(t);
  auto fetch = gate.decide(page_call("plugin:http|fetch"));
  ASSERT_TRUE(fetch.allowed);
  shell::Runtime runtime;
  shell::HttpBridge bridge(runtime, t, "/nonexistent/not-started");  // refusals come before any transfer
  auto launcher = std::make_shared<RecordingLauncher>();
  shell::Opener opener(t, launcher);

  // The scope is found through the scope number on the grant the gate returned for fetch, so a
  // wrong number would test the wrong list.
  const auto& http_scope = t.command_scopes.at(*fetch.grants[0]->scope_number);
  struct Case {
    std::string url;
    bool http;
    bool opener;
  } cases[] = {
      {"https://toko.example:8443/api/v1/produk", true, true},
      {"http://toko.example/api/v1/health", true, true},
      {"http://127.0.0.1:8080/api/v1/health", true, true},
      {"https://[::1]:8443/api/v1/", true, true},
      {"mailto:pemilik@toko.example", false, true},
      {"tel:+62812345", false, true},
      {"file:///etc/passwd", false, false},
      {"ftp://toko.example/", false, false},
      {"javascript:alert(1)", false, false},
      {"data:text/html,x", false, false},
      {"lintara://localhost/index.html", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(shell::scope_admits(http_scope, c.url), c.http);
    // Only addresses outside the HTTP scope are sent to the bridge, since the bridge refuses
    // before any transfer and an admitted address would go on to one.
    if (!c.http) {
      auto a = testing_calls::call(bridge, "fetch", {{"clientConfig", {{"url", c.url}}}}, fetch.grants);
      EXPECT_EQ(a.value, "url not allowed on the configured scope: " + c.url);
    }
    // Cleared for each case so the count below reflects only this address.
    launcher->opened.clear();
    auto o = testing_calls::call(opener, "open_url", {{"url", c.url}});
    EXPECT_EQ(o.ok, c.opener);
    EXPECT_EQ(launcher->opened.size(), c.opener ? 1u : 0u);
    if (!c.opener) {
      EXPECT_EQ(o.value, "Not allowed to open url " + c.url);
    }
  }
}

}  // namespace
