// The handling file's entry list in file order: kind, the versions that carry each entry, its
// default and where the record keeps it. The reader, the file writer of the tools and the
// tests all walk this one table.
#pragma once

#include <cstdint>

enum class KtHandlingEntryKind : uint8_t { kFloat, kInt, kBool, kText, kArray };

// How an entry's value becomes its field.
enum class KtHandlingEntryStore : uint8_t {
  kNone,              // read for a derivation or discarded; no field
  kPlain,             // float unchanged
  kRemap,             // through the strength remap table after reading
  kKelvin,            // + 273
  kMinusTen,          // - 10
  kPercent,           // x 0.01
  kHalfPercent,       // x 0.01 x 0.5
  kByte,              // one-byte switch
  kDriveType,         // text to 1 front, 2 four, 3 rear
  kEngineLayout,      // text to 0..4
  kFlags,             // bits 0..11 to flag_0..flag_11
  kInt,               // signed 32-bit
  kRadians,           // x pi / 180
  kDegreesToRadians,  // x 0.017453292
  kIntToFloat,
  kIntPercent,        // to float, x 0.01
  kName,              // first 63 characters
  kPadLockTable,      // 25 angles to radians and the step
  kCurveTable,        // 32 values and the step
  kSine,              // sine of degrees
  kMph,               // miles per hour to metres per second
  kMagnitude,         // sign dropped, the flag kept
  kIndexSet,          // "3/7/64" to a 128-bit set
  kPlusOne,
  kAtLeastHundredth,
  kOneAndHalf,        // x 1.5
};

struct KtHandlingEntry {
  const char* name;
  KtHandlingEntryKind kind;
  int8_t minVersion;
  int8_t maxVersion;  // kAnyVersion when no upper bound
  KtHandlingEntryStore store;
  float defaultValue;  // floats, ints and bools
  uint16_t offset;     // of the field in KtHandlingParameterSet; kNoField when none
};

namespace KtHandlingEntries {
inline constexpr int8_t kAnyVersion = 127;
inline constexpr uint16_t kNoField = 0xffff;
inline constexpr uint32_t kCount = 233;
// Indices of the entries whose presence or value others depend on.
inline constexpr uint32_t kPadLockTablePresent = 109;
inline constexpr uint32_t kPadLockTable = 125;

const KtHandlingEntry& get(uint32_t index);
// The index of the entry named name (exact), or -1.
int32_t find(const char* name);
// Whether a file of version carries the entry; the pad lock table also needs its switch.
bool isPresent(uint32_t index, int32_t version, bool padLockTablePresent);
// The name a float entry records against an editor's watches.
const char* watchName(uint32_t index);
} // namespace KtHandlingEntries
