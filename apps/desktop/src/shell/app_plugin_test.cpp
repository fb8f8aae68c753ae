/*
 * Checks that both version commands answer, and that other names, including the case variant
 * "Version", leave the offered flag false.
 */
#include "app_plugin.hpp"

#include <gtest/gtest.h>

#include "testing/answers.hpp"

namespace shell {
namespace {

TEST(AppPluginTest, AnswersTheVersionsAndOffersNothingElse) {
  AppPlugin app("0.7.7");
  EXPECT_EQ(testing_calls::call(app, "version", nlohmann::json::object()).value, "0.7.7");
  EXPECT_EQ(testing_calls::call(app, "shell_version", nlohmann::json::object()).value, kShellLayerVersion);
  for (const char* command : {"name", "identifier", "bundle_type", "register_listener", "Version"}) {
    bool offered = true;
    // offered starts true, so the check only passes if the call clears it.
    testing_calls::start(app, command, nlohmann::json::object(), {}, &offered);
    EXPECT_FALSE(offered) << command;
  }
}

}  // namespace
}  // namespace shell
