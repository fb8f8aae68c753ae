// The link opener: the plug-in piece "opener", whose command `open_url`
// hands an address to the system's default handler (browser, mail or
// telephone application).
//
//   open_url {"url": "<address>", "with": "<program>" (optional)} -> null
//
// Only addresses that the plug-in scope "opener" admits are opened; any
// other is refused with "Not allowed to open url <url>". `with` is read and
// ignored: the address always goes to the default handler, so a page can
// never name a program to run.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "invoke.hpp"
#include "permissions.hpp"
#include "result.hpp"

namespace shell {

/// Hands an address to the system; the seam that tests replace.
class Launcher {
 public:
  virtual ~Launcher() = default;
  virtual Status open(const std::string& url) = 0;
};

/// Runs `xdg-open <url>` from an argument vector, never through a shell, and
/// reaps it on a thread of its own without waiting for it.
class XdgOpenLauncher final : public Launcher {
 public:
  Status open(const std::string& url) override;
};

class Opener final : public Plugin {
 public:
  Opener(const PermissionTable& table, std::shared_ptr<Launcher> launcher);
  std::string name() const override { return "opener"; }
  /// The link-click script: new-window and modified clicks on http, https,
  /// mailto and tel links go to the system instead of the web view.
  std::vector<std::string> page_scripts() const override;
  bool handle(const std::string& command, Invoke& call,
              const std::vector<const CommandGrant*>& grants) override;

 private:
  const PermissionTable& table_;
  std::shared_ptr<Launcher> launcher_;
};

}  // namespace shell
