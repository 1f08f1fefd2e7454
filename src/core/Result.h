#pragma once
// Failures are values: a fallible call returns Result<T>, which holds either its value or an Error.
// An Error carries a message and, when a caller added context, the error it wraps; printed whole it
// reads "context: cause: root".
//
// Thread safety: Error and Result are plain values; distinct objects may be used from any thread.

#include <fmt/format.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace kelvarin {

class Error {
 public:
  explicit Error(std::string message) : m_message(std::move(message)) {}
  Error(std::string message, Error cause)
      : m_message(std::move(message)), m_cause(std::make_shared<const Error>(std::move(cause))) {}

  template <typename... Args>
  static Error format(fmt::format_string<Args...> f, Args&&... args) {
    return Error(fmt::format(f, std::forward<Args>(args)...));
  }

  // This error's own message, without its causes.
  const std::string& message() const { return m_message; }
  // The wrapped error, or nullptr.
  const Error* cause() const { return m_cause.get(); }
  // The innermost error of the chain (this one when there is no cause).
  const Error& root() const { return m_cause ? m_cause->root() : *this; }

  // Whether this error or one of its causes has exactly this message (a cause a caller tells
  // apart, such as "the disk is full").
  bool says(std::string_view message) const { return m_message == message || (m_cause && m_cause->says(message)); }

  // The whole chain, "message: cause: ...".
  std::string to_string() const {
    if (!m_cause) return m_message;
    return fmt::format("{}: {}", m_message, m_cause->to_string());
  }

  // Wraps this error under a message saying what was being done.
  Error context(std::string message) const& { return Error(std::move(message), *this); }
  Error context(std::string message) && { return Error(std::move(message), std::move(*this)); }

 private:
  std::string m_message;
  std::shared_ptr<const Error> m_cause;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : m_v(std::in_place_index<0>, std::move(value)) {}      // NOLINT: implicit by design
  Result(Error error) : m_v(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const { return m_v.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(m_v); }
  const T& value() const& { return std::get<0>(m_v); }
  T&& value() && { return std::get<0>(std::move(m_v)); }
  T value_or(T fallback) const& { return ok() ? std::get<0>(m_v) : std::move(fallback); }
  T value_or(T fallback) && { return ok() ? std::get<0>(std::move(m_v)) : std::move(fallback); }

  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const& { return std::get<1>(m_v); }
  Error&& error() && { return std::get<1>(std::move(m_v)); }

  // Adds context to a failure; a success passes through unchanged.
  Result context(std::string message) && {
    if (ok()) return std::move(*this);
    return std::move(*this).error().context(std::move(message));
  }

 private:
  std::variant<T, Error> m_v;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : m_error(std::move(error)) {}  // NOLINT: implicit by design

  bool ok() const { return !m_error.has_value(); }
  explicit operator bool() const { return ok(); }
  const Error& error() const& { return *m_error; }
  Error&& error() && { return std::move(*m_error); }

  Result context(std::string message) && {
    if (ok()) return {};
    return std::move(*m_error).context(std::move(message));
  }

 private:
  std::optional<Error> m_error;
};

using Status = Result<void>;

inline Status ok_status() { return {}; }

}  // namespace kelvarin

template <>
struct fmt::formatter<kelvarin::Error> : fmt::formatter<std::string_view> {
  template <typename Ctx>
  auto format(const kelvarin::Error& e, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(e.to_string(), ctx);
  }
};

// Evaluates a Result expression; on failure returns its error from the enclosing function.
#define KEL_TRY_STATUS(expr)                                              \
  do {                                                                    \
    auto kel_try_status_ = (expr);                                        \
    if (!kel_try_status_.ok()) return std::move(kel_try_status_).error(); \
  } while (0)

// KEL_TRY(auto x, expr): binds the value of a Result, or returns its error.
#define KEL_CONCAT_INNER(a, b) a##b
#define KEL_CONCAT(a, b) KEL_CONCAT_INNER(a, b)
#define KEL_TRY(decl, expr) KEL_TRY_IMPL(KEL_CONCAT(kel_try_, __LINE__), decl, expr)
#define KEL_TRY_IMPL(tmp, decl, expr)           \
  auto tmp = (expr);                            \
  if (!tmp.ok()) return std::move(tmp).error(); \
  decl = std::move(tmp).value()
