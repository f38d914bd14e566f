// Result<T, E>: the one error-return idiom of the code base.
//
// A function that can fail returns Result<T, E>: either a value or an error.
// Errors are values, never exceptions across module boundaries. An error of
// one kind converts into a Result of another error kind when the target error
// type is constructible from it (for example a core error that reaches the
// database layer becomes a database validation error).
//
// Thread-safety: a plain value type; no shared state.
#pragma once

#include <cassert>
#include <type_traits>
#include <utility>
#include <variant>

namespace velto {

template <class E>
struct Unexpected {
  E error;
};

template <class E>
Unexpected<std::decay_t<E>> unexpected(E&& e) {
  return Unexpected<std::decay_t<E>>{std::forward<E>(e)};
}

template <class T, class E>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  using error_type = E;

  // Implicit by design: these conversions are what make the type easy to use.
  // NOLINTBEGIN(google-explicit-constructor)
  Result(const T& v) : data_(std::in_place_index<0>, v) {}
  Result(T&& v) : data_(std::in_place_index<0>, std::move(v)) {}
  template <class U, std::enable_if_t<std::is_constructible_v<T, U&&> &&
                                          !std::is_same_v<std::decay_t<U>, Result> &&
                                          !std::is_same_v<std::decay_t<U>, T>,
                                      int> = 0>
  Result(U&& v) : data_(std::in_place_index<0>, T(std::forward<U>(v))) {}
  template <class F, std::enable_if_t<std::is_constructible_v<E, F&&>, int> = 0>
  Result(Unexpected<F>&& u) : data_(std::in_place_index<1>, E(std::move(u.error))) {}
  template <class F, std::enable_if_t<std::is_constructible_v<E, const F&>, int> = 0>
  Result(const Unexpected<F>& u) : data_(std::in_place_index<1>, E(u.error)) {}
  // NOLINTEND(google-explicit-constructor)

  bool has_value() const { return data_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & {
    assert(has_value());
    return std::get<0>(data_);
  }
  const T& value() const& {
    assert(has_value());
    return std::get<0>(data_);
  }
  T&& value() && {
    assert(has_value());
    return std::get<0>(std::move(data_));
  }

  E& error() & {
    assert(!has_value());
    return std::get<1>(data_);
  }
  const E& error() const& {
    assert(!has_value());
    return std::get<1>(data_);
  }
  E&& error() && {
    assert(!has_value());
    return std::get<1>(std::move(data_));
  }

  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  template <class U>
  T value_or(U&& fallback) const& {
    return has_value() ? value() : static_cast<T>(std::forward<U>(fallback));
  }

 private:
  std::variant<T, E> data_;
};

// Result of an operation that gives no value.
template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  Result() = default;
  // Implicit by design: these conversions are what make the type easy to use.
  // NOLINTBEGIN(google-explicit-constructor)
  template <class F, std::enable_if_t<std::is_constructible_v<E, F&&>, int> = 0>
  Result(Unexpected<F>&& u) : error_(E(std::move(u.error))), ok_(false) {}
  template <class F, std::enable_if_t<std::is_constructible_v<E, const F&>, int> = 0>
  Result(const Unexpected<F>& u) : error_(E(u.error)), ok_(false) {}
  // NOLINTEND(google-explicit-constructor)

  bool has_value() const { return ok_; }
  explicit operator bool() const { return ok_; }
  void value() const { assert(ok_); }

  E& error() & {
    assert(!ok_);
    return error_;
  }
  const E& error() const& {
    assert(!ok_);
    return error_;
  }
  E&& error() && {
    assert(!ok_);
    return std::move(error_);
  }

 private:
  E error_{};
  bool ok_ = true;
};

// The same result with its error turned into another kind by `f` (for
// example a database error put into the words a command answers with).
template <class T, class E, class F>
auto map_error(Result<T, E>&& r, F&& f)
    -> Result<T, std::decay_t<std::invoke_result_t<F, const E&>>> {
  if (!r) return unexpected(std::forward<F>(f)(std::as_const(r.error())));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(r).value();
  }
}

}  // namespace velto

#define VELTO_CONCAT_INNER_(a, b) a##b
#define VELTO_CONCAT_(a, b) VELTO_CONCAT_INNER_(a, b)

// Evaluates `expr` (a Result); on error returns the error from the enclosing
// function, else continues. Works for Result<void, E> and Result<T, E>.
#define VELTO_TRY_VOID(expr)                                                        \
  do {                                                                              \
    auto&& velto_try_r_ = (expr);                                                   \
    if (!velto_try_r_) return ::velto::unexpected(std::move(velto_try_r_).error()); \
  } while (false)

// Declares `lhs` (e.g. `auto x`) from the value of the Result `expr`, or
// returns its error from the enclosing function.
#define VELTO_TRY(lhs, expr) VELTO_TRY_IMPL_(VELTO_CONCAT_(velto_try_, __LINE__), lhs, expr)
#define VELTO_TRY_IMPL_(tmp, lhs, expr)                         \
  auto tmp = (expr);                                            \
  if (!tmp) return ::velto::unexpected(std::move(tmp).error()); \
  lhs = std::move(tmp).value()
