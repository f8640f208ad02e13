// Engine-wide result codes (Darwin errno numbers, fixed on every host) and the
// per-thread error scopes that collect the codes reported while they are open.
#pragma once

#include <cstdint>

using KtErrorCode = int32_t;

// Named by the Darwin symbol of each number; stored results compare against the numbers.
namespace KtErr {
inline constexpr KtErrorCode kOk = 0;
inline constexpr KtErrorCode kEPERM = 1;            // failed without a closer reason, out of order
inline constexpr KtErrorCode kENOENT = 2;           // not found
inline constexpr KtErrorCode kESRCH = 3;            // no such registered entry / name not found
inline constexpr KtErrorCode kEIO = 5;              // not open, or read/write/close failed
inline constexpr KtErrorCode kENXIO = 6;            // address not in the pool, resource not set up
inline constexpr KtErrorCode kENOEXEC = 8;          // coroutine cannot run
inline constexpr KtErrorCode kEDEADLK = 11;         // would deadlock
inline constexpr KtErrorCode kENOMEM = 12;          // allocation failed or capacity reached
inline constexpr KtErrorCode kEACCES = 13;          // waitable mutex / no application object
inline constexpr KtErrorCode kEFAULT = 14;          // required object missing or malformed
inline constexpr KtErrorCode kEBUSY = 16;           // busy
inline constexpr KtErrorCode kEEXIST = 17;          // already exists
inline constexpr KtErrorCode kENODEV = 19;          // device operation timed out
inline constexpr KtErrorCode kEISDIR = 21;          // folder where a file is needed
inline constexpr KtErrorCode kEINVAL = 22;          // invalid argument, text or state
inline constexpr KtErrorCode kEMFILE = 24;          // too many open files
inline constexpr KtErrorCode kEFBIG = 27;           // shrink in place would grow
inline constexpr KtErrorCode kENOSPC = 28;          // no room in a fixed buffer
inline constexpr KtErrorCode kEROFS = 30;           // read-only storage
inline constexpr KtErrorCode kEDOM = 33;            // outside its domain
inline constexpr KtErrorCode kERANGE = 34;          // index out of range / does not fit
inline constexpr KtErrorCode kEAGAIN = 35;          // OS resource pool exhausted
inline constexpr KtErrorCode kEINPROGRESS = 36;     // still pending
inline constexpr KtErrorCode kEALREADY = 37;        // already started / present
inline constexpr KtErrorCode kEPROTONOSUPPORT = 43; // unsupported protocol version
inline constexpr KtErrorCode kENOTSUP = 45;         // operation or kind not supported
inline constexpr KtErrorCode kEADDRINUSE = 48;      // slot or name in use
inline constexpr KtErrorCode kENOBUFS = 55;         // buffer too small
inline constexpr KtErrorCode kEISCONN = 56;         // already connected
inline constexpr KtErrorCode kENOTCONN = 57;        // not connected
inline constexpr KtErrorCode kETIMEDOUT = 60;       // wait ran out of time
inline constexpr KtErrorCode kENAMETOOLONG = 63;    // path or name too long
inline constexpr KtErrorCode kEPROGMISMATCH = 75;   // data does not match its digest
inline constexpr KtErrorCode kEPROCUNAVAIL = 76;    // serialiser operation unavailable
inline constexpr KtErrorCode kENOSYS = 78;          // not implemented by this object
inline constexpr KtErrorCode kEFTYPE = 79;          // wrong type or tag
inline constexpr KtErrorCode kEAUTH = 80;           // pool guard corrupt
inline constexpr KtErrorCode kEDEVERR = 83;         // no item left at this level / bad boolean
inline constexpr KtErrorCode kEOVERFLOW = 84;       // too long, or short read
inline constexpr KtErrorCode kEBADEXEC = 85;        // loop cannot go on / cancelled
inline constexpr KtErrorCode kEBADARCH = 86;        // attribute or value missing / malformed XML
inline constexpr KtErrorCode kESHLIBVERS = 87;      // malformed number text / required attribute missing
inline constexpr KtErrorCode kEBADMACHO = 88;       // general failure
} // namespace KtErr

struct KtErrorScope;

namespace KtError {
// Writes code into every scope open on this thread and returns it unchanged.
KtErrorCode setLast(KtErrorCode code);
// Translates an OS threading result: 0 records nothing; 3, 12, 14, 22, 35 kept; others become 88.
KtErrorCode setLastFromOs(int osResult);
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
