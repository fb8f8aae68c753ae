// Errors as values: a Result holds either the value or one message text.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace shell {

/// A failure: the one human-readable message that travels to the caller.
struct Error {
  std::string message;
};

inline Error fail(std::string message) { return Error{std::move(message)}; }

/// Success value of operations that only report that they are done.
struct Unit {
  friend bool operator==(Unit, Unit) = default;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const std::string& error() const { return std::get<1>(v_).message; }

 private:
  std::variant<T, Error> v_;
};

using Status = Result<Unit>;

inline Status ok() { return Unit{}; }

}  // namespace shell
