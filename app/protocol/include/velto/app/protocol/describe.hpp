// Declarations that attach a JSON field table to a payload record. Each
// record header declares its table with one of these macros; the table itself
// is defined once, in the record's .cpp.
//
// Thread-safety: tables are immutable after first use.
#pragma once

#include "velto/json/json.hpp"

#define VELTO_DESCRIBE_RECORD(Type)                         \
  template <>                                               \
  struct velto::json::Describe<Type> {                      \
    static const ::velto::json::RecordTable<Type>& table(); \
  }

#define VELTO_DESCRIBE_TAGGED(Type)                         \
  template <>                                               \
  struct velto::json::Describe<Type> {                      \
    static const ::velto::json::TaggedTable<Type>& table(); \
  }

// Unit enumerations: names in code order.
#define VELTO_DESCRIBE_ENUM(Type, ...)                            \
  template <>                                                     \
  struct velto::json::Describe<Type> {                            \
    static const ::velto::json::EnumTable<Type>& table() {        \
      static const ::velto::json::EnumTable<Type> t{__VA_ARGS__}; \
      return t;                                                   \
    }                                                             \
  }
