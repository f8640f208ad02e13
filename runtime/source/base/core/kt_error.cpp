// Error reporting: every failure passes through KtError::setLast into the open scopes.
#include "base/core/kt_error.h"

#include "base/core/kt_log.h"
#include "base/core/kt_thread_local.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Hands each reported code to the error scopes open on the calling thread. The scopes form a list
// linked through next, newest first, with its head in one thread-local slot. A constructor pushes
// its scope, the destructor unlinks it, and setAll writes a code into the linked ones in between.
// setLast feeds that list; failAt adds a log line to it, and setLastFromOs translates an errno
// value first. While the slot number is -1, codes are still returned to callers but reach no
// scope.
int g_scopeSlot = -1;

// Runs at exit. The number is reset before the slot is given back, so scopes that open or close
// later see -1 and leave the slot alone.
void releaseScopeSlot() {
  if (g_scopeSlot != -1) {
    g_scopeSlot = -1;
    KtThreadLocal::releaseSlot();
  }
}

// Allocates the slot during static initialisation. Scopes constructed before this one object find
// -1 and stay unlinked.
struct ScopeSlotHolder {
  ScopeSlotHolder() {
    g_scopeSlot = KtThreadLocal::allocSlot();
    if (g_scopeSlot != -1) atexit(releaseScopeSlot);
  }
} g_scopeSlotHolder;

KtErrorScope* head() {
  return g_scopeSlot == -1 ? nullptr : static_cast<KtErrorScope*>(KtThreadLocal::getSlot(g_scopeSlot));
}

} // namespace

KtErrorScope::KtErrorScope() {
  if (g_scopeSlot == -1) return;
  next = head();
  // When the slot cannot be stored the scope stays unlinked and captures nothing.
  if (!KtThreadLocal::setSlot(g_scopeSlot, this)) next = nullptr;
}

KtErrorScope::KtErrorScope(int) : KtErrorScope() {}

// Usually the scope is the head and its successor takes over. The walk serves scopes that end out
// of order: with B opened after A, ending A first makes B point past A. A scope that was never
// linked is not found, and the list stays as it is.
KtErrorScope::~KtErrorScope() {
  if (g_scopeSlot == -1) return;
  KtErrorScope* first = head();
  if (first == this) {
    KtThreadLocal::setSlot(g_scopeSlot, next);
    return;
  }
  for (KtErrorScope* s = first; s; s = s->next) {
    if (s->next == this) {
      s->next = next;
      return;
    }
  }
}

// Overwrites the code in outer scopes too, so after several failures each open scope holds the
// latest one, not the first. A code of 0 would likewise erase an earlier failure.
int KtErrorScope::setAll(KtErrorCode code) {
  for (KtErrorScope* s = head(); s; s = s->next) s->code = code;
  return 0;
}

namespace {

struct CodeRow {
  KtErrorCode code;
  const char* name;
  const char* text;
};

constexpr CodeRow kCodes[] = {
    {KtErr::kOk, "kOk", "success"},
    {KtErr::kNotAllowed, "kNotAllowed", "not allowed now"},
    {KtErr::kNotFound, "kNotFound", "not found"},
    {KtErr::kNoSuchEntry, "kNoSuchEntry", "no such registered entry"},
    {KtErr::kIoError, "kIoError", "not open, or a read, write or close failed"},
    {KtErr::kNotSetUp, "kNotSetUp", "not set up, or not in this pool"},
    {KtErr::kCannotRun, "kCannotRun", "cannot run"},
    {KtErr::kWouldDeadlock, "kWouldDeadlock", "would deadlock"},
    {KtErr::kNoMemory, "kNoMemory", "out of memory or capacity"},
    {KtErr::kAccessDenied, "kAccessDenied", "access denied"},
    {KtErr::kMissingObject, "kMissingObject", "required object missing or malformed"},
    {KtErr::kBusy, "kBusy", "busy"},
    {KtErr::kAlreadyExists, "kAlreadyExists", "already exists"},
    {KtErr::kDeviceFailed, "kDeviceFailed", "device failed or timed out"},
    {KtErr::kIsFolder, "kIsFolder", "a folder where a file is needed"},
    {KtErr::kInvalid, "kInvalid", "invalid argument, text or state"},
    {KtErr::kTooManyFiles, "kTooManyFiles", "too many open files"},
    {KtErr::kWouldGrow, "kWouldGrow", "shrinking in place would grow"},
    {KtErr::kNoRoom, "kNoRoom", "no room in a fixed buffer"},
    {KtErr::kReadOnly, "kReadOnly", "read-only storage"},
    {KtErr::kOutOfDomain, "kOutOfDomain", "outside its domain"},
    {KtErr::kOutOfRange, "kOutOfRange", "out of range"},
    {KtErr::kOsResourcesExhausted, "kOsResourcesExhausted", "system resources exhausted"},
    {KtErr::kPending, "kPending", "still pending"},
    {KtErr::kAlreadyStarted, "kAlreadyStarted", "already started"},
    {KtErr::kUnsupportedVersion, "kUnsupportedVersion", "unsupported version"},
    {KtErr::kNotSupported, "kNotSupported", "not supported"},
    {KtErr::kInUse, "kInUse", "in use"},
    {KtErr::kBufferTooSmall, "kBufferTooSmall", "buffer too small"},
    {KtErr::kAlreadyConnected, "kAlreadyConnected", "already connected"},
    {KtErr::kNotConnected, "kNotConnected", "not connected"},
    {KtErr::kTimedOut, "kTimedOut", "timed out"},
    {KtErr::kNameTooLong, "kNameTooLong", "name or path too long"},
    {KtErr::kDigestMismatch, "kDigestMismatch", "data does not match its digest"},
    {KtErr::kOperationUnavailable, "kOperationUnavailable", "operation unavailable"},
    {KtErr::kNotImplemented, "kNotImplemented", "not provided by this object"},
    {KtErr::kWrongType, "kWrongType", "wrong type or tag"},
    {KtErr::kGuardCorrupt, "kGuardCorrupt", "pool guard corrupt"},
    {KtErr::kNoItemLeft, "kNoItemLeft", "no item left"},
    {KtErr::kOverflow, "kOverflow", "too long, or a short read"},
    {KtErr::kCancelled, "kCancelled", "cancelled or cannot go on"},
    {KtErr::kMalformed, "kMalformed", "missing or malformed value"},
    {KtErr::kBadNumber, "kBadNumber", "malformed number or missing attribute"},
    {KtErr::kFailed, "kFailed", "failed"},
};

// Null means the code has no row in kCodes. name and text turn that into a fixed fallback, so
// their callers can print the result unchecked.
const CodeRow* findCode(KtErrorCode code) {
  for (const CodeRow& row : kCodes)
    if (row.code == code) return &row;
  return nullptr;
}

} // namespace

namespace KtError {

const char* name(KtErrorCode code) {
  const CodeRow* row = findCode(code);
  return row ? row->name : "kUnknown";
}

const char* text(KtErrorCode code) {
  const CodeRow* row = findCode(code);
  return row ? row->text : "unknown code";
}

KtErrorCode failAt(const char* file, int line, KtErrorCode code, const char* fmt, ...) {
  // Recorded before the sink check, so scopes learn of the failure even when nobody listens to the
  // log. Without a sink the formatting is skipped.
  setLast(code);
  if (!KtLog::hasSink()) return code;
  char message[KtLog::kMaxMessage];
  va_list args;
  va_start(args, fmt);
  vsnprintf(message, sizeof message, fmt, args);
  va_end(args);
  // Shortens the path to its file name: "base/core/a.cpp" is logged as "a.cpp", and a name without
  // a slash is used whole.
  const char* base = strrchr(file, '/');
  KtLog::outputArgs("ENGINE", "%s:%d: %s (%s, %d)\n", base ? base + 1 : file, line, message, text(code), code);
  return code;
}

// Returns its argument so that a caller can report and return in one statement.
KtErrorCode setLast(KtErrorCode code) {
  KtErrorScope::setAll(code);
  return code;
}

// The input is this host's errno; the engine's numbers are fixed, so map by meaning.
KtErrorCode setLastFromOs(int osResult) {
  switch (osResult) {
  // Success leaves the scopes untouched, so an earlier failure stays visible in them.
  case 0:
    return 0;
  case ESRCH:
    return setLast(KtErr::kNoSuchEntry);
  case ENOMEM:
    return setLast(KtErr::kNoMemory);
  case EFAULT:
    return setLast(KtErr::kMissingObject);
  case EINVAL:
    return setLast(KtErr::kInvalid);
  case EAGAIN:
    return setLast(KtErr::kOsResourcesExhausted);
  // The errno value itself is lost here; callers that need it must keep it.
  default:
    return setLast(KtErr::kFailed);
  }
}

} // namespace KtError
