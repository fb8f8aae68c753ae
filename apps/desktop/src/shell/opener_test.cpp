/*
 * Tests `Opener` with a launcher that records each address and can be told to fail, plus a scope
 * that allows mailto, tel, http and https patterns. It then runs `XdgOpenLauncher` against a
 * script named xdg-open, put first on PATH, which writes down its arguments and open descriptors.
 */
#include "opener.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "testing/answers.hpp"

namespace shell {
namespace {

using nlohmann::json;

// Records each address before any failure, so a test can tell whether the opener reached the
// launcher at all.
class RecordingLauncher final : public Launcher {
 public:
  Status open(const std::string& url) override {
    opened.push_back(url);
    if (failure) return fail(*failure);
    return ok();
  }
  std::vector<std::string> opened;
  std::optional<std::string> failure;
};

// Only the plug-in scope named "opener" is read by `Opener`; each allow entry is an object with a
// url pattern.
PermissionTable opener_table() {
  PermissionTable t;
  PermissionScope scope;
  for (const char* url : {"mailto:*", "tel:*", "http://*", "https://*"})
    scope.allow.emplace_back(json{{"url", url}});
  t.plugin_scopes.emplace("opener", std::move(scope));
  return t;
}

TEST(OpenerTest, OpensOnlyWhatTheScopeAdmits) {
  const PermissionTable table = opener_table();
  auto launcher = std::make_shared<RecordingLauncher>();
  Opener opener(table, launcher);
  // Argument errors are reported before the control-character and scope checks, so an unusable
  // `url` never reaches `scope_admits`.
  struct Case {
    json args;
    bool opened;
    std::string refusal;
  } cases[] = {
      {{{"url", "https://toko.example/bantuan"}}, true, ""},
      {{{"url", "http://127.0.0.1:8080/"}}, true, ""},
      {{{"url", "mailto:pemilik@toko.example"}}, true, ""},
      {{{"url", "tel:+62812345"}}, true, ""},
      {{{"url", "https://toko.example/"}, {"with", "firefox"}}, true, ""},  // `with` names no program
      {{{"url", "file:///etc/passwd"}}, false, "Not allowed to open url file:///etc/passwd"},
      {{{"url", "javascript:alert(1)"}}, false, "Not allowed to open url javascript:alert(1)"},
      {{{"url", "ftp://toko.example/"}}, false, "Not allowed to open url ftp://toko.example/"},
      {{{"url", "HTTPS://toko.example/"}}, false, "Not allowed to open url HTTPS://toko.example/"},
      {{{"url", "https:toko.example"}}, false, "Not allowed to open url https:toko.example"},
      {{{"url", ""}}, false, "Not allowed to open url "},
      {json::object(), false,
       "invalid args `url` for command `open_url`: command open_url missing required key url"},
      {{{"url", 5}}, false, "invalid args `url` for command `open_url`: url must be a text"},
      {{{"url", "https://x/"}, {"with", 1}},
       false,
       "invalid args `with` for command `open_url`: with must be a text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    launcher->opened.clear();
    auto answer = testing_calls::call(opener, "open_url", c.args);
    EXPECT_EQ(answer.ok, c.opened);
    EXPECT_EQ(answer.value, c.opened ? json(nullptr) : json(c.refusal));
    // A refused address must never reach the launcher, so the count is zero for every refusal.
    EXPECT_EQ(launcher->opened.size(), c.opened ? 1u : 0u);
    if (c.opened) {
      EXPECT_EQ(launcher->opened[0], c.args["url"].get<std::string>());
    }
  }
}

TEST(OpenerTest, RefusesAddressesWithControlCharacters) {
  const PermissionTable table = opener_table();
  auto launcher = std::make_shared<RecordingLauncher>();
  Opener opener(table, launcher);
  // DEL and every byte below 0x20, NUL included; `std::string(1, c)` keeps a NUL inside the
  // address.
  std::vector<char> controls{'\x7f'};
  for (int c = 0; c < 0x20; ++c) controls.push_back(static_cast<char>(c));
  for (char c : controls) {
    for (const std::string& address :
         {"https://example.com/a" + std::string(1, c) + "b", "https://example.com/" + std::string(1, c),
          "mailto:pemilik@toko.example" + std::string(1, c) + "x"}) {
      SCOPED_TRACE(static_cast<int>(c));
      auto answer = testing_calls::call(opener, "open_url", {{"url", address}});
      EXPECT_FALSE(answer.ok);
      EXPECT_EQ(answer.value, json("Not allowed to open url " + address));
    }
  }
  // Every one of these addresses is stopped by the control check in `handle`, before the scope is
  // consulted.
  EXPECT_TRUE(launcher->opened.empty());
}

TEST(OpenerTest, LauncherFailureIsTheAnswer) {
  const PermissionTable table = opener_table();
  auto launcher = std::make_shared<RecordingLauncher>();
  launcher->failure = "failed to open url https://x/: No such file or directory";
  Opener opener(table, launcher);
  auto answer = testing_calls::call(opener, "open_url", {{"url", "https://x/"}});
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, *launcher->failure);
  bool offered = true;
  // The opener offers only `open_url`, so any other command must come back as not offered.
  testing_calls::start(opener, "reveal_item_in_dir", {{"path", "/"}}, {}, &offered);
  EXPECT_FALSE(offered);
}

// The real launcher, with an xdg-open of the test's own on PATH that writes
// down the arguments it was given.
TEST(XdgOpenLauncherTest, PassesTheAddressAsOneArgument) {
  char tmpl[] = "/tmp/lintara-open-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string out = dir + "/args";
  {
    std::ofstream script(dir + "/xdg-open");
    // Writes its arguments and then the descriptors it was given beyond
    // the standard three.
    script << "#!/bin/sh\nfor a in \"$@\"; do printf '<%s>\\n' \"$a\"; done > " << out << ".tmp\n"
           << "ls /proc/$$/fd | sort -n | tr '\\n' ' ' >> " << out << ".tmp\nmv " << out << ".tmp " << out
           << "\n";
  }
  chmod((dir + "/xdg-open").c_str(), 0700);
  // PATH is saved so it can be restored right after the spawn; `posix_spawnp` searches it, so the
  // script is found first.
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (dir + ":" + old_path).c_str(), 1);

  // The address holds a space and shell syntax; had it passed through a shell, the `touch` would
  // create the pwned file.
  const std::string url = "https://toko.example/a b?q='$(touch " + dir + "/pwned)'&x=`id`;echo";
  const int null_fd = ::open("/dev/null", O_RDONLY);
  // `F_DUPFD` copies without close-on-exec, at 100 or above, so this descriptor reaches the child
  // unless the launcher's closefrom action closes it.
  const int inherited = fcntl(null_fd, F_DUPFD, 100);  // without close-on-exec
  ::close(null_fd);
  XdgOpenLauncher launcher;
  Status opened = launcher.open(url);
  setenv("PATH", old_path.c_str(), 1);
  ASSERT_TRUE(opened.ok()) << opened.error();

  std::string recorded;
  // The launcher does not wait for the child, so this polls up to 500 times at 10 ms, about five
  // seconds. The script's final `mv` makes the file appear only once complete.
  for (int i = 0; i < 500 && recorded.empty(); ++i) {
    std::ifstream in(out);
    std::stringstream ss;
    ss << in.rdbuf();
    recorded = ss.str();
    if (recorded.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::close(inherited);
  // The shell's own descriptors: 0, 1, 2 and the one `ls` reads with.
  EXPECT_EQ(recorded.substr(0, recorded.find('\n') + 1), "<" + url + ">\n");
  // Spaces on both sides keep a match from landing inside a longer number in the space-separated
  // list from `ls`.
  EXPECT_EQ(recorded.find(" " + std::to_string(inherited) + " "), std::string::npos) << recorded;
  EXPECT_FALSE(std::filesystem::exists(dir + "/pwned"));
  std::filesystem::remove_all(dir);
}

TEST(XdgOpenLauncherTest, MissingProgramIsReported) {
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // With no xdg-open on PATH, `posix_spawnp` itself fails, and the error text still begins with
  // the url prefix.
  setenv("PATH", "/nonexistent", 1);
  XdgOpenLauncher launcher;
  Status opened = launcher.open("https://x/");
  setenv("PATH", old_path.c_str(), 1);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().rfind("failed to open url https://x/: ", 0), 0u) << opened.error();
}

}  // namespace
}  // namespace shell
