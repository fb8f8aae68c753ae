/*
 * Checks the permission gate against small hand-built tables. A call's command, window label,
 * webview label, local flag and address pass through Gate::decide, and each case checks the allow
 * flag, the number of kept grants and the refusal text. Other tests check look_up directly: the
 * grants it keeps point into the table and stay in table order. The last test checks how
 * scope_admits weighs allow entries against deny entries.
 */
#include "gate.hpp"

#include <gtest/gtest.h>

namespace shell {
namespace {

// Leaving out `remote` makes a grant for local pages only. Giving a pattern makes it a grant for
// remote addresses that match it.
CommandGrant grant(std::vector<std::string> windows, std::vector<std::string> webviews = {},
                   std::optional<std::string> remote = std::nullopt) {
  CommandGrant g;
  g.origin.local = !remote;
  if (remote) g.origin.remote_pattern.emplace(*remote);
  for (auto& w : windows) g.window_labels.emplace_back(w);
  for (auto& w : webviews) g.webview_labels.emplace_back(w);
  return g;
}

// "plugin:window|title" is granted to every window through "*", but refused to window "kedua".
// "cetak_raw" has a grant for remote callers only, yet local callers still reach it as a shell
// command.
PermissionTable small_table() {
  PermissionTable t;
  t.granted["plugin:app|version"].push_back(grant({"main"}));
  t.granted["plugin:event|emit"].push_back(grant({}, {"panel-*"}));
  t.granted["plugin:event|emit"].push_back(grant({"main"}, {}, "https://mitra.example/*"));
  t.granted["plugin:window|title"].push_back(grant({"*"}));
  t.refused["plugin:window|title"].push_back(grant({"kedua"}));
  t.granted["cetak_raw"].push_back(grant({"main"}, {}, "https://mitra.example/*"));
  return t;
}

// By default the call comes from webview "main" on the local start address. Remote cases pass
// `local` false together with their own address.
Invoke from(std::string command, std::string window, bool local, std::string url = "lintara://localhost/",
            std::string webview = "main") {
  Invoke call;
  call.command = std::move(command);
  call.window_label = std::move(window);
  call.webview_label = std::move(webview);
  call.origin = {local, std::move(url)};
  return call;
}

// The cases show a rule about names. Any name without the exact lowercase "plugin:" prefix counts
// as a shell command. A local page may call it with zero grants, but a remote page needs a fitting
// grant, which is then kept.
TEST(GateTest, Decisions) {
  const PermissionTable table = small_table();
  Gate gate(table);
  struct Case {
    const char* name;
    Invoke call;
    bool allowed;
    std::size_t grants;
  } cases[] = {
      {"granted, local, main", from("plugin:app|version", "main", true), true, 1},
      {"window label must match exactly", from("plugin:app|version", "main2", true), false, 0},
      {"local grant does not fit a remote page",
       from("plugin:app|version", "main", false, "https://x.example/"), false, 0},
      {"identifier compared byte for byte", from("plugin:app|Version", "main", true), false, 0},
      {"absent identifier", from("plugin:window|close", "main", true), false, 0},
      {"webview label fits though the window does not",
       from("plugin:event|emit", "lain", true, "", "panel-1"), true, 1},
      {"remote grant fits its pattern", from("plugin:event|emit", "main", false, "https://mitra.example/a"),
       true, 1},
      {"remote grant, other address", from("plugin:event|emit", "main", false, "https://lain.example/a"),
       false, 0},
      {"refused entry withholds the grants", from("plugin:window|title", "kedua", true), false, 0},
      {"refused entry for another caller", from("plugin:window|title", "main", true), true, 1},
      {"shell command from a local page", from("cetak_raw", "main", true), true, 0},
      {"shell command from a local page, any window", from("daftar_printer", "kedua", true), true, 0},
      {"shell command from a remote page", from("daftar_printer", "main", false, "https://x.example/"), false,
       0},
      {"shell command granted to a remote page", from("cetak_raw", "main", false, "https://mitra.example/"),
       true, 1},
      {"capital P is a shell command", from("Plugin:app|version", "main", true), true, 0},
  };
  // SCOPED_TRACE puts the case name into any failure message, so the failing row can be found.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GateDecision d = gate.decide(c.call);
    EXPECT_EQ(d.allowed, c.allowed);
    EXPECT_EQ(d.grants.size(), c.grants);
    // An allowed call carries an empty refusal. A refused call carries the command name inside a
    // fixed sentence.
    EXPECT_EQ(d.refusal, c.allowed ? "" : "Command " + c.call.command + " not allowed by ACL");
  }
}

// With `own_commands_listed` set, a shell command that has no grant is refused even from a local
// page.
TEST(GateTest, ListedOwnCommandsNeedAGrant) {
  PermissionTable table = small_table();
  table.own_commands_listed = true;
  Gate gate(table);
  EXPECT_FALSE(gate.decide(from("daftar_printer", "main", true)).allowed);
}

// Window "main" fits both "main" and the wildcard "m*", so look_up keeps two of the three grants.
// It returns addresses of the table's own entries, in table order, and skips the "lain" grant.
TEST(GateTest, KeptGrantsPointIntoTheTableInOrder) {
  PermissionTable table;
  table.granted["plugin:http|fetch"].push_back(grant({"main"}));
  table.granted["plugin:http|fetch"].push_back(grant({"lain"}));
  table.granted["plugin:http|fetch"].push_back(grant({"m*"}));
  table.granted["plugin:http|fetch"][0].scope_number = 7;
  auto kept = look_up(table, "plugin:http|fetch", "main", "", {true, ""});
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0], &table.granted["plugin:http|fetch"][0]);
  EXPECT_EQ(kept[1], &table.granted["plugin:http|fetch"][2]);
}

TEST(GateTest, ScopeAdmitsAllowedAndNotDenied) {
  PermissionScope scope;
  scope.allow.emplace_back(nlohmann::json{{"url", "https://*"}});
  scope.allow.emplace_back(nlohmann::json("https://*"));  // not an address entry: admits nothing
  scope.deny.emplace_back(nlohmann::json{{"url", "https://rahasia.example/*"}});
  EXPECT_TRUE(scope_admits(scope, "https://toko.example/"));
  EXPECT_FALSE(scope_admits(scope, "https://rahasia.example/x"));
  EXPECT_FALSE(scope_admits(scope, "http://toko.example/"));
  EXPECT_FALSE(scope_admits(PermissionScope{}, "https://toko.example/"));
}

}  // namespace
}  // namespace shell
