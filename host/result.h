// A value or a human-readable error message: what every host routine answers.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace ivrel {

struct error {
  std::string message;
};

inline error fail(std::string message) { return error{std::move(message)}; }

template <class T>
class [[nodiscard]] result {
 public:
  result(T value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  result(error e) : v_(std::in_place_index<1>, std::move(e)) {}      // NOLINT: implicit by design

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  const std::string& message() const { return std::get<1>(v_).message; }

 private:
  std::variant<T, error> v_;
};

// Success without a value.
struct done {};

template <>
class [[nodiscard]] result<void> {
 public:
  result() = default;
  result(done /*unused*/) {}                                          // NOLINT: implicit by design
  result(error e) : failed_(true), message_(std::move(e.message)) {}  // NOLINT: implicit by design

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& message() const { return message_; }

 private:
  bool failed_ = false;
  std::string message_;
};

}  // namespace ivrel
