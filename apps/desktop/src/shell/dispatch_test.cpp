/*
 * Runs dispatch through a real Gate with a table that grants three plug-in identifiers to local
 * callers in window "main". The echo plug-in answers only "say", and the handler answers only
 * "known". Each call records the single answer its FunctionResponder receives, and a test fails if
 * no answer was given.
 */
#include "dispatch.hpp"

#include <gtest/gtest.h>

namespace shell {
namespace {

using nlohmann::json;

struct Answer {
  bool answered = false;
  bool ok = false;
  json value;
};

class EchoPlugin final : public Plugin {
 public:
  std::string name() const override { return "echo"; }
  bool handle(const std::string& command, Invoke& call,
              const std::vector<const CommandGrant*>& grants) override {
    if (command != "say") return false;
    call.responder->resolve({{"said", call.args.value("text", "")}, {"grants", grants.size()}});
    return true;
  }
};

PermissionTable table() {
  PermissionTable t;
  CommandGrant g;
  g.origin.local = true;
  g.window_labels.emplace_back("main");
  t.granted["plugin:echo|say"] = {g};
  t.granted["plugin:echo|missing"] = {g};
  t.granted["plugin:ghost|boo"] = {g};
  return t;
}

Answer call(const std::string& id, bool local, json args = json::object()) {
  // The table is static, so it outlives the gate built from it and both are built only once.
  static const PermissionTable t = table();
  static const Gate gate(t);
  EchoPlugin echo;
  PluginMap plugins{{"echo", &echo}};
  Answer a;
  Invoke c;
  c.command = id;
  c.args = std::move(args);
  c.window_label = "main";
  c.webview_label = "main";
  c.origin = {local, local ? "lintara://localhost/index.html" : "https://example.com/"};
  // The responder writes into a, which is local to this call. An answer must therefore arrive
  // before dispatch returns for answered to be true.
  c.responder = std::make_shared<FunctionResponder>([&a](bool ok, json v) { a = {true, ok, std::move(v)}; });
  CommandHandler handler = [](Invoke& inv) {
    if (inv.command != "known") return false;
    inv.responder->resolve("handled");
    return true;
  };
  dispatch(std::move(c), gate, plugins, handler);
  return a;
}

TEST(Dispatch, RoutesEachKindOfCall) {
  struct Case {
    const char* id;
    bool local;
    bool ok;
    json value;
  } cases[] = {
      {"plugin:echo|say", true, true, {{"said", "hi"}, {"grants", 1}}},
      {"plugin:echo|say", false, false, "Command plugin:echo|say not allowed by ACL"},
      {"plugin:echo|missing", true, false, "Command plugin:echo|missing is not available in this shell"},
      {"plugin:ghost|boo", true, false, "Command plugin:ghost|boo is not available in this shell"},
      {"plugin:echo|close", true, false, "Command plugin:echo|close not allowed by ACL"},
      {"known", true, true, "handled"},
      {"known", false, false, "Command known not allowed by ACL"},
      {"unknown", true, false, "Command unknown not found"},
      {"Plugin:echo|say", true, false, "Command Plugin:echo|say not found"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    Answer a = call(k.id, k.local, {{"text", "hi"}});
    ASSERT_TRUE(a.answered);
    EXPECT_EQ(a.ok, k.ok);
    EXPECT_EQ(a.value, k.value);
  }
}

}  // namespace
}  // namespace shell
