/*
 * Turns answers into JSON text with the replace error handler, so ill-formed UTF-8 never throws.
 * Each responder delivers only its first answer, through an atomic flag or a `once_flag`.
 */
#include "invoke.hpp"

namespace shell {

std::string answer_text(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string answer_message(const std::string& message) {
  // The JSON writer repairs the text; reading it back gives the repaired text.
  return nlohmann::json::parse(answer_text(message)).get<std::string>();
}

void TextResponder::resolve(nlohmann::ordered_json value) {
  // `exchange` sets the flag and returns its old value in one step, so among racing answers
  // exactly one sees false.
  if (answered_.exchange(true)) return;
  deliver(true, answer_text(value));
}

void TextResponder::resolve_json(std::string text) {
  if (answered_.exchange(true)) return;
  deliver(true, std::move(text));
}

void TextResponder::reject(std::string message) {
  if (answered_.exchange(true)) return;
  deliver(false, answer_message(message));
}

void FunctionResponder::finish(bool ok, nlohmann::ordered_json value) {
  std::call_once(once_, [&] { done_(ok, std::move(value)); });
}

}  // namespace shell
