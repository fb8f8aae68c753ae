#include "bridge_message.hpp"

#include <optional>

#include "base64.hpp"

namespace shell {
namespace {

using json = nlohmann::json;

Error invalid() { return fail(kInvalidBridgeMessage); }

/// One reference token of a JSON pointer, with "~1" and "~0" undone.
std::optional<std::string> unescape(std::string_view token) {
  std::string out;
  out.reserve(token.size());
  for (std::size_t i = 0; i < token.size(); ++i) {
    if (token[i] != '~') {
      out += token[i];
    } else if (i + 1 < token.size() && (token[i + 1] == '0' || token[i + 1] == '1')) {
      out += token[++i] == '0' ? '~' : '/';
    } else {
      return std::nullopt;
    }
  }
  return out;
}

/// An array index token: decimal digits without a leading zero, below `size`.
std::optional<std::size_t> index_of(std::string_view token, std::size_t size) {
  if (token.empty() || token.size() > 19 || (token.size() > 1 && token[0] == '0')) return std::nullopt;
  std::size_t n = 0;
  for (char c : token) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  if (n >= size) return std::nullopt;
  return n;
}

/// The value that the JSON pointer `path` names inside `root`, or nothing.
json* at_path(json& root, std::string_view path) {
  json* at = &root;
  while (!path.empty()) {
    if (path[0] != '/') return nullptr;
    path.remove_prefix(1);
    const std::size_t end = path.find('/');
    const std::string_view token = path.substr(0, end);
    path = end == std::string_view::npos ? std::string_view() : path.substr(end);
    if (at->is_object()) {
      const std::optional<std::string> key = unescape(token);
      if (!key) return nullptr;
      auto it = at->find(*key);
      if (it == at->end()) return nullptr;
      at = &*it;
    } else if (at->is_array()) {
      const std::optional<std::size_t> i = index_of(token, at->size());
      if (!i) return nullptr;
      at = &(*at)[*i];
    } else {
      return nullptr;
    }
  }
  return at;
}

/// The JSON array of the bytes that `base64` encodes, or nothing.
std::optional<json> byte_array(std::string_view base64) {
  json::array_t values;
  values.reserve(base64.size() / 4 * 3);
  if (!base64_decode_each(base64, [&values](std::uint8_t b) { values.emplace_back(b); })) return std::nullopt;
  return json(std::move(values));
}

}  // namespace

Result<BridgeCall> read_bridge_message(std::string_view message) {
  // No part holds a raw NUL (an address has it percent-encoded, JSON text
  // escaped); the JSON reader would take one for the end of its text.
  if (message.find('\0') != std::string_view::npos) return invalid();
  const std::size_t address_end = message.find('\n');
  if (address_end == std::string_view::npos) return invalid();
  BridgeCall call;
  call.href = message.substr(0, address_end);
  std::string_view rest = message.substr(address_end + 1);
  const std::size_t call_end = rest.find('\n');
  json text = json::parse(rest.substr(0, call_end), nullptr, false);
  rest = call_end == std::string_view::npos ? std::string_view() : rest.substr(call_end);
  if (!text.is_object()) return invalid();
  auto cmd = text.find("cmd");
  if (cmd == text.end() || !cmd->is_string()) return invalid();
  call.command = std::move(cmd->get_ref<std::string&>());
  auto args = text.find("args");
  if (args != text.end()) call.args = std::move(*args);

  if (auto paths = text.find("bytes"); paths != text.end()) {
    if (!paths->is_array()) return invalid();
    for (const json& path : *paths) {
      // rest is "\n<Base64>..." while texts remain.
      if (!path.is_string() || rest.empty()) return invalid();
      rest.remove_prefix(1);
      const std::size_t end = rest.find('\n');
      std::optional<json> bytes = byte_array(rest.substr(0, end));
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
      json* slot = at_path(call.args, path.get_ref<const std::string&>());
      if (!bytes || slot == nullptr || !slot->is_null()) return invalid();
      *slot = std::move(*bytes);
    }
  }
  if (!rest.empty()) return invalid();
  if (!call.args.is_object()) call.args = json::object();
  return call;
}

}  // namespace shell
