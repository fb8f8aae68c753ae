// Permission tables: which plug-in commands a page may call, from which
// window and origin, and with which address lists (scopes).
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace shell {

/// A shell-style wildcard pattern: "*" stands for any run of characters
/// ("/" included), "?" for one character, everything else for itself.
/// Compiled once when the table is built into literal runs and wildcards,
/// matched without recursion, so an address of any length is safe.
class Pattern {
 public:
  explicit Pattern(std::string text);
  const std::string& text() const { return text_; }
  bool matches(const std::string& s) const;

 private:
  enum class Kind { literal, one, run };
  struct Piece {
    Kind kind;
    std::string literal;  // for Kind::literal
  };
  std::string text_;
  std::vector<Piece> pieces_;
};

struct GrantOrigin {
  bool local = true;
  std::optional<Pattern> remote_pattern;  // only for remote grants
};

struct CommandGrant {
  GrantOrigin origin;
  std::vector<Pattern> window_labels;
  std::vector<Pattern> webview_labels;
  std::optional<std::uint64_t> scope_number;
};

/// One entry of a scope: a JSON value; when it is an object whose `url` is a
/// text, that address pattern is compiled with it.
struct ScopeEntry {
  explicit ScopeEntry(nlohmann::json value);
  nlohmann::json value;
  std::optional<Pattern> url;
};

struct PermissionScope {
  std::vector<ScopeEntry> allow;
  std::vector<ScopeEntry> deny;
};

struct PermissionTable {
  std::map<std::string, std::vector<CommandGrant>> granted;
  std::map<std::string, std::vector<CommandGrant>> refused;
  std::map<std::uint64_t, PermissionScope> command_scopes;
  std::map<std::string, PermissionScope> plugin_scopes;
  bool own_commands_listed = false;
};

/// Where a page call comes from, as the shell's side of the bridge saw it.
struct CallOrigin {
  bool local = false;
  std::string url;  // the calling document's address
};

}  // namespace shell
