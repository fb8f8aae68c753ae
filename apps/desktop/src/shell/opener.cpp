#include "opener.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "gate.hpp"

namespace shell_page_scripts {
extern const unsigned char opener_js[];
}

extern char** environ;

namespace shell {

Status XdgOpenLauncher::open(const std::string& url) {
  std::string program = "xdg-open";
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};

  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) return fail("failed to open url " + url + ": cannot start a process");
  // The child starts with no signal blocked and SIGPIPE at its default,
  // whatever the UI thread has set for itself.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // Nothing of the program's own open files (locks, sockets) reaches the
  // handler, which may outlive the program.
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addclosefrom_np(&files, 3);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, program.c_str(), &files, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return fail("failed to open url " + url + ": " + std::strerror(rc));
  std::thread([pid] {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return ok();
}

Opener::Opener(const PermissionTable& table, std::shared_ptr<Launcher> launcher)
    : table_(table), launcher_(std::move(launcher)) {}

bool Opener::handle(const std::string& command, Invoke& call, const std::vector<const CommandGrant*>&) {
  if (command != "open_url") return false;
  const auto& args = call.args;
  auto refuse = [&](std::string message) {
    call.responder->reject(std::move(message));
    return true;
  };
  auto url = args.find("url");
  if (url == args.end() || url->is_null())
    return refuse("invalid args `url` for command `open_url`: command open_url missing required key url");
  if (!url->is_string()) return refuse("invalid args `url` for command `open_url`: url must be a text");
  if (auto with = args.find("with"); with != args.end() && !with->is_null() && !with->is_string())
    return refuse("invalid args `with` for command `open_url`: with must be a text");

  const std::string& address = url->get_ref<const std::string&>();
  // A control character would be cut off (NUL) or carried into the
  // handler's argument (line ends): what opens must be what was checked.
  const bool control = std::any_of(address.begin(), address.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7f;
  });
  if (control) return refuse("Not allowed to open url " + address);
  auto scope = table_.plugin_scopes.find("opener");
  if (scope == table_.plugin_scopes.end() || !scope_admits(scope->second, address))
    return refuse("Not allowed to open url " + address);
  if (auto opened = launcher_->open(address); !opened) return refuse(opened.error());
  call.responder->resolve(nullptr);
  return true;
}

std::vector<std::string> Opener::page_scripts() const {
  return {reinterpret_cast<const char*>(shell_page_scripts::opener_js)};
}

}  // namespace shell
