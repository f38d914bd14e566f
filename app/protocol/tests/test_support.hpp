// Helpers shared by the protocol tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "velto/app/protocol/request_args.hpp"
#include "velto/json/json.hpp"

namespace velto::app::protocol::testing {

// Parses JSON arguments as the shell hands them over (tree mode).
inline InvokeBody args(std::string_view text) {
  auto value = json::parse_value(text);
  EXPECT_TRUE(value.has_value()) << "bad test JSON: " << text;
  return InvokeBody{value ? std::move(value).value() : json::Value()};
}

inline json::Value value(std::string_view text) {
  auto v = json::parse_value(text);
  EXPECT_TRUE(v.has_value()) << "bad test JSON: " << text;
  return v ? std::move(v).value() : json::Value();
}

// Reads a record from JSON text in tree mode; the error message or "".
template <class T>
std::string tree_error(std::string_view text) {
  auto r = json::from_value<T>(value(text));
  return r ? std::string() : r.error().message;
}

template <class T>
T tree_read(std::string_view text) {
  auto r = json::from_value<T>(value(text));
  EXPECT_TRUE(r.has_value()) << text << " -> " << (r ? "" : r.error().message);
  return r ? std::move(r).value() : T{};
}

// The framed failure for command `name`, or "" when it reads.
template <class T>
std::string request_error(std::string_view name, std::string_view args_text) {
  auto r = parse_request<T>(name, "request", args(args_text));
  return r ? std::string() : r.error();
}

}  // namespace velto::app::protocol::testing
