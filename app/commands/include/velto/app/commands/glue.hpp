// Command glue: the routine that turns one page call into a command body's arguments, runs the
// body and answers the call exactly once. A row of the command table (command_table.hpp) is
// made by `command<Route, Body, Args...>(name, windows[, notice[, answer]])`; the glue is
// generated from the row:
//
//   command<Route::kSync, &stage_themes_list, StateArg>("stage_themes_list",
//                                                        kOperator | kStageLook),
//   command<Route::kSync, &program_create, StateArg, Request<ProgramCreateRequest>>(
//       "program_create", kOperator, ChangeNotice::kData),
//   command<Route::kAsync, &lyrics_search, StateArg,
//   Request<LyricsSearchRequest>>("lyrics_search", kOperator),
//
// The row is the one place a command is described: the window permissions (through the
// manifest, app/context/command_manifest.json) and the pages' wrapper (apps/ui/src/api/wire) are
// written from it by app/schema.
//
// Arguments are taken one after the other in the order of the row; the first one that cannot be
// taken is the call's failure and the body does not run. Argument sources:
//   AppArg          the application handle (App&); reads nothing
//   StateArg        the managed AppState (AppState&); fails while none is registered
//   BootArg         the managed BootState (BootState&)
//   Request<T, K>   the payload value under key K (default "request") decoded as T; T may also be
//                   a plain value: std::string, double, bool, std::uint64_t, …
//   OptionalRequest<T, K>  the same, but an absent key or null gives std::nullopt
//
// Bodies take the arguments in row order (App&, AppState&, BootState&, T by value) and return
//   void                       -> success null
//   V                          -> success: V written as compact JSON
//   velto::Result<V, E>        -> V as above (void: null), or failure: E written as JSON (a
//                                 text becomes a JSON string, a record its object)
//   shell::Task<one of these>  -> only for Route::kAsync; awaited inside the task
//   Later<V, E>                -> answered when the body's code settles it, from any thread
//                                 (a file dialog's outcome, work on the blocking pool)
// A kAsync row runs everything (state lookup, arguments, body, reply) in a task on the
// asynchronous runtime; the other routes run on the calling (main) thread.
//
// Thread-safety: rows are immutable; the glue keeps no state between calls.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "velto/app/context/app.hpp"
#include "velto/app/context/boot_state.hpp"
#include "velto/app/context/command_manifest.hpp"
#include "velto/app/context/state.hpp"
#include "velto/app/protocol/request_args.hpp"
#include "velto/base/result.hpp"
#include "velto/json/json.hpp"
#include "velto/shell/ipc.hpp"
#include "velto/shell/runtime.hpp"

namespace velto::app::commands {

// Where a command runs and what the pages announce after it (command_manifest.hpp).
using velto::app::ChangeNotice;
using velto::app::Route;

// A compile-time argument key ("request", "tMs", …).
template <std::size_t N>
struct Key {
  char text[N]{};
  // NOLINTNEXTLINE(google-explicit-constructor): built from string literals by design
  constexpr Key(const char (&s)[N]) { std::copy_n(s, N, text); }
  constexpr std::string_view view() const { return std::string_view(text, N - 1); }
};

struct AppArg {};
struct StateArg {};
struct BootArg {};
template <class T, Key K = "request">
struct Request {};
template <class T, Key K = "request">
struct OptionalRequest {};

enum class ArgKind : std::uint8_t { kApp, kState, kBoot, kKey, kOptionalKey };

// One argument of a row, for inspection: its kind, its name ("app", "state", "boot", or the
// payload key) and, for a payload key, the type of its value as the reader sees it (for an
// OptionalRequest the value's own type: the key may also be absent or null).
struct ArgInfo {
  ArgKind kind;
  std::string_view name;
  const json::TypeShape& (*shape)() = nullptr;  // nullptr for app, state and boot
};

// One call as the glue sees it: the application, the command's name and the payload, parsed on
// first use. A payload that is not JSON text is treated as raw bytes: every key read fails.
class CallContext {
 public:
  CallContext(App& app, std::string_view command, const std::string& args_json)
      : app_(app), command_(command), args_json_(args_json) {}
  App& app() const { return app_; }
  std::string_view command() const { return command_; }
  const protocol::InvokeBody& payload();

 private:
  App& app_;
  std::string_view command_;
  const std::string& args_json_;
  std::optional<protocol::InvokeBody> payload_;
};

// "state not managed for field `{key}` on command `{command}`. You must call `.manage()`
// before using this command"
std::string missing_state_text(std::string_view key, std::string_view command);

// Answers `reply` with `json` as a failure / success, written by the JSON codec.
void reply_failure_text(shell::Reply& reply, std::string_view text);

template <class A>
struct ArgTraits;

template <>
struct ArgTraits<AppArg> {
  using Held = App*;
  static constexpr ArgInfo kInfo{ArgKind::kApp, "app"};
  static Result<Held, std::string> take(CallContext& c) { return &c.app(); }
  static App& pass(Held h) { return *h; }
};

template <>
struct ArgTraits<StateArg> {
  using Held = std::shared_ptr<AppState>;
  static constexpr ArgInfo kInfo{ArgKind::kState, "state"};
  static Result<Held, std::string> take(CallContext& c) {
    Held s = managed_app_state(c.app());
    if (!s) return unexpected(missing_state_text("state", c.command()));
    return s;
  }
  static AppState& pass(const Held& h) { return *h; }
};

template <>
struct ArgTraits<BootArg> {
  using Held = std::shared_ptr<BootState>;
  static constexpr ArgInfo kInfo{ArgKind::kBoot, "boot"};
  static Result<Held, std::string> take(CallContext& c) {
    Held s = managed_boot_state(c.app());
    if (!s) return unexpected(missing_state_text("boot", c.command()));
    return s;
  }
  static BootState& pass(const Held& h) { return *h; }
};

template <class T, Key K>
struct ArgTraits<Request<T, K>> {
  using Held = T;
  static constexpr ArgInfo kInfo{ArgKind::kKey, K.view(), &json::shape_of<T>};
  static Result<Held, std::string> take(CallContext& c) {
    return protocol::parse_request<T>(c.command(), K.view(), c.payload());
  }
  static T&& pass(Held& h) { return std::move(h); }
};

template <class T, Key K>
struct ArgTraits<OptionalRequest<T, K>> {
  using Held = std::optional<T>;
  static constexpr ArgInfo kInfo{ArgKind::kOptionalKey, K.view(), &json::shape_of<T>};
  static Result<Held, std::string> take(CallContext& c) {
    return protocol::parse_optional_request<T>(c.command(), K.view(), c.payload());
  }
  static std::optional<T>&& pass(Held& h) { return std::move(h); }
};

// The kinds of window whose pages may call a command (their labels: "operator", "stage-look",
// "audience-<n>"), as bits.
enum class Windows : std::uint8_t {
  kOperator = 1,
  kStageLook = 2,
  kAudience = 4,
};
constexpr Windows operator|(Windows a, Windows b) {
  return static_cast<Windows>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr bool has(Windows set, Windows one) {
  return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(one)) != 0;
}
inline constexpr Windows kOperator = Windows::kOperator;
inline constexpr Windows kStageLook = Windows::kStageLook;
inline constexpr Windows kAudience = Windows::kAudience;

// How the pages take a command's answer: read by its record's reader, which refuses one that
// does not match (the usual case), or as it came, for a hot list the page asks for often whose
// reading would cost more than it guards (the whole song library).
enum class PageAnswer : std::uint8_t { kRead, kAsSent };

// A row of the command table.
struct CommandRow {
  std::string_view name;
  Route route = Route::kSync;
  // Who may call it (the window permissions are written from this) and what the pages announce
  // once it succeeded.
  Windows windows = kOperator;
  std::optional<ChangeNotice> notice;
  PageAnswer answer = PageAnswer::kRead;
  std::span<const ArgInfo> args;
  // The type of the value a success answers with, through the body's Result, Task or Later;
  // nullptr when it answers null (a body returning void or Result<void, E>).
  const json::TypeShape& (*result)() = nullptr;
  // kInline / kSync: takes the call over and has answered it when it returns.
  void (*run)(App& app, shell::Call call) = nullptr;
  // kAsync: the task that takes the call over and answers it when it finishes.
  shell::Task<void> (*task)(App* app, shell::Call call) = nullptr;
};

template <class V, class E>
class Later;

namespace detail {
template <class T>
struct IsLater : std::false_type {};
template <class V, class E>
struct IsLater<Later<V, E>> : std::true_type {};
template <class Out>
void answer(shell::Reply& reply, Out&& out);
}  // namespace detail

// The outcome of a body that answers after it has returned: the body hands a Later to the glue
// and settles it once, from any thread, when the outcome is known. Copies share one outcome. A
// Later dropped unsettled leaves the call's reply to reject itself ("… dropped without a reply").
template <class V, class E = std::string>
class Later {
 public:
  using Outcome = velto::Result<V, E>;
  Later() : s_(std::make_shared<State>()) {}

  // The first settle wins; later ones do nothing.
  void settle(Outcome outcome) const {
    std::optional<shell::Reply> reply;
    {
      MutexLock lock(s_->mu);
      if (s_->settled) return;
      s_->settled = true;
      if (!s_->reply) {
        s_->outcome.emplace(std::move(outcome));
        return;
      }
      reply = std::move(s_->reply);
    }
    detail::answer(*reply, std::move(outcome));
  }

  // The glue's side: the reply the outcome goes to (answered at once when already settled).
  void attach(shell::Reply reply) const {
    std::optional<Outcome> outcome;
    {
      MutexLock lock(s_->mu);
      if (!s_->outcome) {
        s_->reply.emplace(std::move(reply));
        return;
      }
      outcome = std::move(s_->outcome);
    }
    detail::answer(reply, std::move(*outcome));
  }

 private:
  struct State {
    Mutex mu;
    bool settled GUARDED_BY(mu) = false;
    std::optional<Outcome> outcome GUARDED_BY(mu);     // settled before the glue attached
    std::optional<shell::Reply> reply GUARDED_BY(mu);  // attached before the outcome came
  };
  std::shared_ptr<State> s_;
};

namespace detail {

template <class T>
struct IsResult : std::false_type {};
template <class T, class E>
struct IsResult<velto::Result<T, E>> : std::true_type {};

template <class T>
struct IsTask : std::false_type {};
template <class T>
struct IsTask<shell::Task<T>> : std::true_type {
  using Inner = T;
};

template <class T>
void resolve_value(shell::Reply& reply, const T& value) {
  reply.resolve(json::to_compact(value));
}

// Turns a body's outcome into the call's one reply.
template <class Out>
void answer(shell::Reply& reply, Out&& out) {
  using O = std::decay_t<Out>;
  if constexpr (IsResult<O>::value) {
    if (!out) {
      reply.reject(json::to_compact(out.error()));
    } else if constexpr (std::is_void_v<typename O::value_type>) {
      reply.resolve("null");
    } else {
      resolve_value(reply, *out);
    }
  } else {
    resolve_value(reply, out);
  }
}

template <class... A>
inline constexpr std::array<ArgInfo, sizeof...(A)> kArgInfos{ArgTraits<A>::kInfo...};

// The value a body's outcome answers a success with: V of V, Result<V, E>, Later<V, E> and a
// task of one of these.
template <class Out>
struct Answered {
  using type = Out;
};
template <class V, class E>
struct Answered<velto::Result<V, E>> {
  using type = V;
};
template <class V, class E>
struct Answered<Later<V, E>> {
  using type = V;
};
template <class T>
struct Answered<shell::Task<T>> {
  using type = typename Answered<T>::type;
};

template <class Out>
constexpr const json::TypeShape& (*result_shape())() {
  using V = std::decay_t<typename Answered<std::decay_t<Out>>::type>;
  if constexpr (std::is_void_v<V>) {
    return nullptr;
  } else {
    return &json::shape_of<V>;
  }
}

// Takes every argument in order; the first failure ends the taking.
template <class... A>
struct Taker;

template <>
struct Taker<> {
  static Result<std::tuple<>, std::string> take(CallContext&) { return std::tuple<>{}; }
};

template <class X, class... Rest>
struct Taker<X, Rest...> {
  using Tuple = std::tuple<typename ArgTraits<X>::Held, typename ArgTraits<Rest>::Held...>;
  static Result<Tuple, std::string> take(CallContext& c) {
    auto first = ArgTraits<X>::take(c);
    if (!first) return unexpected(std::move(first).error());
    auto rest = Taker<Rest...>::take(c);
    if (!rest) return unexpected(std::move(rest).error());
    return std::tuple_cat(std::tuple<typename ArgTraits<X>::Held>(std::move(first).value()),
                          std::move(rest).value());
  }
};

template <class... A>
Result<std::tuple<typename ArgTraits<A>::Held...>, std::string> take_all(CallContext& c) {
  return Taker<A...>::take(c);
}

template <auto Body, class... A>
decltype(auto) call_body(std::tuple<typename ArgTraits<A>::Held...>& held) {
  return std::apply([](auto&... h) -> decltype(auto) { return Body(ArgTraits<A>::pass(h)...); },
                    held);
}

// Runs a body that does not return a task and answers the call.
template <auto Body, class... A>
void run_and_answer(std::tuple<typename ArgTraits<A>::Held...>& held, shell::Reply& reply) {
  using Out = decltype(call_body<Body, A...>(held));
  if constexpr (std::is_void_v<Out>) {
    call_body<Body, A...>(held);
    reply.resolve("null");
  } else if constexpr (IsLater<std::decay_t<Out>>::value) {
    call_body<Body, A...>(held).attach(std::move(reply));
  } else {
    answer(reply, call_body<Body, A...>(held));
  }
}

template <auto Body, class... A>
void sync_glue(App& app, shell::Call call) {
  shell::Reply reply = std::move(call.reply);
  try {
    CallContext ctx(app, call.command, call.args_json);
    auto held = take_all<A...>(ctx);
    if (!held) return reply_failure_text(reply, held.error());
    run_and_answer<Body, A...>(*held, reply);
  } catch (const std::exception& e) {
    reply_failure_text(reply, e.what());
  }
}

template <auto Body, class... A>
shell::Task<void> async_glue(App* app, shell::Call call) {
  shell::Reply reply = std::move(call.reply);
  std::optional<std::string> failure;
  try {
    CallContext ctx(*app, call.command, call.args_json);
    auto held = take_all<A...>(ctx);
    if (!held) {
      failure = held.error();
    } else {
      using Out = decltype(call_body<Body, A...>(*held));
      if constexpr (IsTask<Out>::value) {
        if constexpr (std::is_void_v<typename IsTask<Out>::Inner>) {
          co_await call_body<Body, A...>(*held);
          reply.resolve("null");
        } else {
          answer(reply, co_await call_body<Body, A...>(*held));
        }
      } else {
        run_and_answer<Body, A...>(*held, reply);
      }
    }
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (failure) reply_failure_text(reply, *failure);
}

}  // namespace detail

// Builds a row: the command `name`, its route, its argument sources in order, its body, the
// windows allowed to call it, the notice the pages raise after it succeeded (none by default)
// and how they take its answer.
template <Route R, auto Body, class... A>
constexpr CommandRow command(std::string_view name, Windows windows,
                             std::optional<ChangeNotice> notice = std::nullopt,
                             PageAnswer answer = PageAnswer::kRead) {
  CommandRow row;
  row.name = name;
  row.route = R;
  row.windows = windows;
  row.notice = notice;
  row.answer = answer;
  row.args = std::span<const ArgInfo>(detail::kArgInfos<A...>);
  using Out = decltype(detail::call_body<Body, A...>(
      std::declval<std::tuple<typename ArgTraits<A>::Held...>&>()));
  row.result = detail::result_shape<Out>();
  if constexpr (R == Route::kAsync) {
    row.task = &detail::async_glue<Body, A...>;
  } else {
    row.run = &detail::sync_glue<Body, A...>;
  }
  return row;
}

}  // namespace velto::app::commands
