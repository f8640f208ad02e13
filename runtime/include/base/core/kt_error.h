// Engine-wide result codes (Darwin errno numbers, fixed on every host) and the
// per-thread error scopes that collect the codes reported while they are open.
#pragma once

#include <cstdint>

using KtErrorCode = int32_t;

// Named by what each code means in this engine. The numbers are Darwin errno values,
// fixed on every host because stored results and peers compare against them.
namespace KtErr {
inline constexpr KtErrorCode kOk = 0;
inline constexpr KtErrorCode kNotAllowed = 1;                 // failed without a closer reason, out of order
inline constexpr KtErrorCode kNotFound = 2;                   // not found
inline constexpr KtErrorCode kNoSuchEntry = 3;                // no such registered entry / name not found
inline constexpr KtErrorCode kIoError = 5;                    // not open, or read/write/close failed
inline constexpr KtErrorCode kNotSetUp = 6;                   // address not in the pool, resource not set up
inline constexpr KtErrorCode kCannotRun = 8;                  // coroutine cannot run
inline constexpr KtErrorCode kWouldDeadlock = 11;             // would deadlock
inline constexpr KtErrorCode kNoMemory = 12;                  // allocation failed or capacity reached
inline constexpr KtErrorCode kAccessDenied = 13;              // waitable mutex / no application object
inline constexpr KtErrorCode kMissingObject = 14;             // required object missing or malformed
inline constexpr KtErrorCode kBusy = 16;                      // busy
inline constexpr KtErrorCode kAlreadyExists = 17;             // already exists
inline constexpr KtErrorCode kDeviceFailed = 19;              // device operation timed out
inline constexpr KtErrorCode kIsFolder = 21;                  // folder where a file is needed
inline constexpr KtErrorCode kInvalid = 22;                   // invalid argument, text or state
inline constexpr KtErrorCode kTooManyFiles = 24;              // too many open files
inline constexpr KtErrorCode kWouldGrow = 27;                 // shrink in place would grow
inline constexpr KtErrorCode kNoRoom = 28;                    // no room in a fixed buffer
inline constexpr KtErrorCode kReadOnly = 30;                  // read-only storage
inline constexpr KtErrorCode kOutOfDomain = 33;               // outside its domain
inline constexpr KtErrorCode kOutOfRange = 34;                // index out of range / does not fit
inline constexpr KtErrorCode kOsResourcesExhausted = 35;      // OS resource pool exhausted
inline constexpr KtErrorCode kPending = 36;                   // still pending
inline constexpr KtErrorCode kAlreadyStarted = 37;            // already started / present
inline constexpr KtErrorCode kUnsupportedVersion = 43;        // unsupported protocol version
inline constexpr KtErrorCode kNotSupported = 45;              // operation or kind not supported
inline constexpr KtErrorCode kInUse = 48;                     // slot or name in use
inline constexpr KtErrorCode kBufferTooSmall = 55;            // buffer too small
inline constexpr KtErrorCode kAlreadyConnected = 56;          // already connected
inline constexpr KtErrorCode kNotConnected = 57;              // not connected
inline constexpr KtErrorCode kTimedOut = 60;                  // wait ran out of time
inline constexpr KtErrorCode kNameTooLong = 63;               // path or name too long
inline constexpr KtErrorCode kDigestMismatch = 75;            // data does not match its digest
inline constexpr KtErrorCode kOperationUnavailable = 76;      // serialiser operation unavailable
inline constexpr KtErrorCode kNotImplemented = 78;            // not implemented by this object
inline constexpr KtErrorCode kWrongType = 79;                 // wrong type or tag
inline constexpr KtErrorCode kGuardCorrupt = 80;              // pool guard corrupt
inline constexpr KtErrorCode kNoItemLeft = 83;                // no item left at this level / bad boolean
inline constexpr KtErrorCode kOverflow = 84;                  // too long, or short read
inline constexpr KtErrorCode kCancelled = 85;                 // loop cannot go on / cancelled
inline constexpr KtErrorCode kMalformed = 86;                 // attribute or value missing / malformed XML
inline constexpr KtErrorCode kBadNumber = 87;                 // malformed number text / required attribute missing
inline constexpr KtErrorCode kFailed = 88;                    // general failure
} // namespace KtErr

struct KtErrorScope;

// Check, report, log and return in one line: KT_FAIL_IF(count > left, KtErr::kMalformed, "bad count %u", count);
#define KT_FAIL_IF(cond, code, ...)                                                                \
  do {                                                                                             \
    if (cond) [[unlikely]]                                                                         \
      return KtError::failAt(__FILE__, __LINE__, (code), __VA_ARGS__);                             \
  } while (0)
// The same failure where the condition is already known: return KT_FAIL(KtErr::kNotFound, "no %s", name);
#define KT_FAIL(code, ...) KtError::failAt(__FILE__, __LINE__, (code), __VA_ARGS__)

namespace KtError {
// Writes code into every scope open on this thread and returns it unchanged.
KtErrorCode setLast(KtErrorCode code);
// The code's name ("kNoMemory") and its short text ("out of memory or capacity");
// an unknown code answers "kUnknown" and "unknown code".
const char* name(KtErrorCode code);
const char* text(KtErrorCode code);
// Records code, logs "file:line: message (text, code)" on the "ENGINE" channel and returns
// code: the body of KT_FAIL_IF and of one-line failures in expressions.
KtErrorCode failAt(const char* file, int line, KtErrorCode code, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));
// Translates an OS threading result: 0 records nothing; 3, 12, 14, 22, 35 kept; others become 88.
KtErrorCode setLastFromOs(int osResult);
// Keeps a failure in result: a later failure replaces it, success leaves it.
inline void keepFailure(KtErrorCode& result, KtErrorCode code) {
  if (code != 0) result = code;
}
} // namespace KtError

// Lives on the stack; collects the last code reported on its thread while open.
struct KtErrorScope {
  KtErrorCode code = 0;
  KtErrorScope* next = nullptr;

  KtErrorScope();
  explicit KtErrorScope(int ignored);
  ~KtErrorScope();
  KtErrorScope(const KtErrorScope&) = delete;
  KtErrorScope& operator=(const KtErrorScope&) = delete;

  // Writes code into the whole chain of this thread; the body of KtError::setLast.
  static int setAll(KtErrorCode code);
};
