// Clang thread-safety annotations (-Wthread-safety). Under clang they let the compiler check that
// a field marked GUARDED_BY(mu) is only touched with `mu` held, that a function marked
// REQUIRES(mu) is only called with it held, and so on; under other compilers they expand to
// nothing. They only work on capability types: use velto::Mutex / velto::MutexLock (mutex.hpp),
// not std::mutex, for every lock that guards annotated state.
//
// Thread-safety: macros only.
#pragma once

#if defined(__clang__)
#define VELTO_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define VELTO_THREAD_ANNOTATION(x)
#endif

// On a type: instances of it are capabilities (locks).
#define CAPABILITY(name) VELTO_THREAD_ANNOTATION(capability(name))
// On an RAII type: it acquires a capability in its constructor and releases it when destroyed.
#define SCOPED_CAPABILITY VELTO_THREAD_ANNOTATION(scoped_lockable)

// On a field: it may only be read or written with `mu` held.
#define GUARDED_BY(mu) VELTO_THREAD_ANNOTATION(guarded_by(mu))
// On a pointer field: what it points to may only be touched with `mu` held.
#define PT_GUARDED_BY(mu) VELTO_THREAD_ANNOTATION(pt_guarded_by(mu))

// Lock order between capabilities.
#define ACQUIRED_BEFORE(...) VELTO_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) VELTO_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))

// On a function: the caller must hold / must not hold the capabilities.
#define REQUIRES(...) VELTO_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) VELTO_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))

// On a function: it acquires / releases / tries to acquire the capabilities.
#define ACQUIRE(...) VELTO_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) VELTO_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) VELTO_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))

// On a function: it returns a reference to the capability `x`.
#define RETURN_CAPABILITY(x) VELTO_THREAD_ANNOTATION(lock_returned(x))
// On a function: the analysis skips its body. Say why wherever it is used.
#define NO_THREAD_SAFETY_ANALYSIS VELTO_THREAD_ANNOTATION(no_thread_safety_analysis)
