#include "invoke.hpp"

namespace shell {

void FunctionResponder::finish(bool ok, nlohmann::ordered_json value) {
  std::call_once(once_, [&] { done_(ok, std::move(value)); });
}

}  // namespace shell
