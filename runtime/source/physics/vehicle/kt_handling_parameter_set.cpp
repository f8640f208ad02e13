// Reading the handling file: the bounded reader, the entry conversions and the derivations.
#include "physics/vehicle/kt_handling_parameter_set.h"

#include "base/math/kt_math.h"
#include "physics/vehicle/kt_handling_entries.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Turns a versioned binary block of handling data into a filled parameter set. The reader walks
// the block with one position and a failure flag that stays set, so a caller can make several
// reads and check once. KtHandlingParameterSet::read works in three passes: it reads the table's
// entries into raw values, stores them converted at their field offsets, and then derives further
// fields. The order matters, as the derivations use both stored fields and raw values that may
// have no field. Texts and arrays point into the block, which must stay alive until read returns.
float KtHandlingParameterArray::getFloat(int32_t i) const {
  float value = 0.0f;
  // An index outside the array gives 0. The copy goes through memcpy because texts of different
  // lengths can leave the values at an unaligned address.
  if (i >= 0 && i < count) memcpy(&value, values + 4 * static_cast<uint32_t>(i), 4);
  return value;
}

float KtHandlingParameterArray::getExtraFloat() const {
  float value;
  memcpy(&value, &extraWord, 4);
  return value;
}

// Null data counts as size 0, so no read goes through the null pointer.
KtHandlingParameterReader::KtHandlingParameterReader(const void* data, uint32_t size)
    : m_data(static_cast<const uint8_t*>(data)), m_size(data != nullptr ? size : 0) {
  if (take(8)) m_version = static_cast<int32_t>(word(4));
  // The position moves past the header even when the header is too short; it then lies beyond the
  // end, and take refuses later reads.
  m_position = 8;
}

void KtHandlingParameterReader::setWatches(uint32_t count, const char* const* names, uint32_t* values,
                                           uint32_t* offsets) {
  m_watchCount = count;
  m_watchNames = names;
  m_watchValues = values;
  m_watchOffsets = offsets;
}

// Checks that the bytes are there but does not move the position; the callers do that. Once it has
// failed, it fails for later reads as well.
bool KtHandlingParameterReader::take(uint32_t bytes) {
  // The position test must come first, since the unsigned subtraction would otherwise wrap.
  // Comparing with what is left also avoids an overflowing sum: at size 10 and position 8, a
  // request for 4 exceeds 2 and fails.
  if (m_failed || m_position > m_size || bytes > m_size - m_position) {
    m_failed = true;
    return false;
  }
  return true;
}

uint32_t KtHandlingParameterReader::word(uint32_t at) const {
  const uint8_t* p = m_data + at;
  // Low byte first, whatever the host's byte order or the alignment: 00 00 80 3F becomes
  // 0x3F800000, which is 1.0 as a float. The top byte is cast before the shift because 128 or more
  // shifted by 24 does not fit a signed int. Callers must have checked the range with take.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Records the raw bits and the offset in the block, before storeEntry converts anything. Names
// match without regard to case; a name watched twice is filled twice, and one read twice keeps the
// last value.
void KtHandlingParameterReader::watch(const char* name, uint32_t bits, uint32_t at) {
  for (uint32_t i = 0; i < m_watchCount; ++i) {
    if (m_watchNames[i] == nullptr || strcasecmp(m_watchNames[i], name) != 0) continue;
    if (m_watchValues != nullptr) m_watchValues[i] = bits;
    if (m_watchOffsets != nullptr) m_watchOffsets[i] = at;
  }
}

float KtHandlingParameterReader::readFloat(const char* name, int32_t minVersion, float fallback) {
  // In a block older than minVersion the entry does not exist, so the fallback is returned and the
  // position stays put. A block that ends too soon gives the same fallback but also sets the
  // failure flag.
  if (m_version < minVersion || !take(4)) return fallback;
  const uint32_t bits = word(m_position);
  if (name != nullptr) watch(name, bits, m_position);
  m_position += 4;
  float value;
  memcpy(&value, &bits, 4);
  return value;
}

int32_t KtHandlingParameterReader::readInt(int32_t minVersion, int32_t fallback) {
  if (m_version < minVersion || !take(4)) return fallback;
  const int32_t value = static_cast<int32_t>(word(m_position));
  m_position += 4;
  return value;
}

bool KtHandlingParameterReader::readBool(int32_t minVersion, bool fallback) {
  // A bool takes up four bytes in the block, and a nonzero word counts as true.
  if (m_version < minVersion || !take(4)) return fallback;
  const bool value = word(m_position) != 0;
  m_position += 4;
  return value;
}

// Returns a pointer into the block, not a copy.
const char* KtHandlingParameterReader::readString(int32_t minVersion, const char* fallback) {
  if (m_version < minVersion || !take(1)) return fallback;
  const void* end = memchr(m_data + m_position, 0, m_size - m_position);
  if (end == nullptr) {
    m_failed = true;  // a text must end inside the block
    return fallback;
  }
  const char* text = reinterpret_cast<const char*>(m_data + m_position);
  // The next entry starts right after the terminator, without padding: "Rear" at byte 20 moves the
  // position to 25.
  m_position = static_cast<uint32_t>(static_cast<const uint8_t*>(end) - m_data) + 1;
  return text;
}

// An array is a count, one extra word and then the values. The result is cleared first, so an
// absent or refused array carries nothing over from an earlier read.
bool KtHandlingParameterReader::readArray(int32_t minVersion, KtHandlingParameterArray& out) {
  out = KtHandlingParameterArray{};
  if (m_version < minVersion || !take(8)) return false;
  const int32_t count = static_cast<int32_t>(word(m_position));
  const uint32_t extra = word(m_position + 4);
  // the count is checked against the bytes that are really there
  if (count < 0 || static_cast<uint64_t>(count) * 4 > m_size - m_position - 8) {
    m_failed = true;
    return false;
  }
  const uint32_t at = m_position + 8;
  watch("", extra, m_position + 4);
  for (int32_t i = 0; i < count; ++i) watch("", word(at + 4 * static_cast<uint32_t>(i)), at + 4 * static_cast<uint32_t>(i));
  out.values = m_data + at;
  out.count = count;
  out.extraWord = extra;
  m_position = at + 4 * static_cast<uint32_t>(count);
  return true;
}

namespace {
using Store = KtHandlingEntryStore;
// Strengths 0, 0.1, ..., 1.0.
constexpr float strength_remap_table[11] = {1000000.0f, 64.0f, 32.0f, 16.0f, 8.0f, 5.0f, 4.0f, 3.0f, 2.0f, 1.0f, 0.0f};

// Holds one entry as read, before conversion. The entry's kind decides which member readEntry
// fills.
struct RawValue {
  float f = 0.0f;
  int32_t i = 0;
  const char* text = "";
  KtHandlingParameterArray array;
};

// The table covers 0..1 only: the strength and the index are clamped so that 1.0 reads the
// last point instead of one past it.
float remapStrength(float value) {
  const float s = (value > 1.0f ? 1.0f : (value >= 0.0f ? value : 0.0f)) * 10.0f;  // NaN reads as 0
  int32_t i = static_cast<int32_t>(s);
  // A strength of 1.0 gives s = 10, so i is held at 9 and f becomes 1, which keeps i + 1 within
  // the table.
  if (i > 9) i = 9;
  const float f = s - static_cast<float>(i);
  // Blends the two neighbouring points: 0.25 gives s = 2.5, halfway between 32 and 16, so 24.
  return strength_remap_table[i] * (1.0f - f) + strength_remap_table[i + 1] * f;
}

// Gives 1 for front, 2 for all wheels and 3 for rear, whatever the case of the letters; other text
// gives 0.
int32_t driveTypeOf(const char* text) {
  if (strcasecmp(text, "Front") == 0) return 1;
  if (strcasecmp(text, "Rear") == 0) return 3;
  if (strcasecmp(text, "Four") == 0 || strcasecmp(text, "All") == 0) return 2;
  return 0;
}

int32_t engineLayoutOf(const char* text) {
  // The position in the list is the stored value, so the order must stay. Text that matches none
  // gives 0, the same as "Unknown".
  static const char* const kLayouts[] = {"Unknown", "Transverse", "Inline", "Rear Transverse", "Rear Inline"};
  for (int32_t i = 0; i < 5; ++i)
    if (strcasecmp(text, kLayouts[i]) == 0) return i;
  return 0;
}

// "3/7/64": each piece a decimal index of the 128-bit set.
KtErrorCode parseIndexSet(const char* name, const char* text, uint32_t* set) {
  char work[1024];
  // The loop writes terminators over the slashes, which it must not do in the block itself, so it
  // works on a copy. strncpy adds no terminator when the text fills its limit, hence the line
  // after it.
  strncpy(work, text, sizeof(work) - 1);
  work[sizeof(work) - 1] = 0;
  char* piece = work;
  while (*piece != 0) {
    char* slash = strchr(piece, '/');
    if (slash != nullptr) *slash = 0;
    char* end = nullptr;
    const long n = strtol(piece, &end, 10);
    while (end != nullptr && (*end == ' ' || *end == '\t')) ++end;
    // Rejects a piece without digits, such as the middle of "3//7", and one with trailing
    // characters other than blanks or tabs. A number too big for long comes back as its limit and
    // fails the range test. A slash at the very end is accepted, because the loop stops at the
    // empty rest.
    KT_FAIL_IF(end == piece || *end != 0 || n < 0 || n > 127, KtErr::kIoError,
               "handling file: %s piece \"%s\" is not an index 0..127", name, piece);
    // Index 64 goes to word 2, bit 0, and 127 to word 3, bit 31. Bits are only added, so the set
    // must start out as zero, which the memset in read ensures.
    set[n / 32] |= 1u << (n % 32);
    if (slash == nullptr) break;
    piece = slash + 1;
  }
  return KtErr::kOk;
}

// The offset must come from the entry table and lead to a field of type T; nothing here checks
// either.
template <class T>
T& fieldAt(KtHandlingParameterSet& set, uint16_t offset) {
  return *reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(&set) + offset);
}

KtErrorCode storeEntry(KtHandlingParameterSet& set, const KtHandlingEntry& e, const RawValue& raw) {
  // An entry without a field is not lost: read still gets its raw value through rawOf.
  if (e.offset == KtHandlingEntries::kNoField) return KtErr::kOk;
  // switches and integers share the table, so the float view is taken only where used
  float* const f = reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(&set) + e.offset);
  switch (e.store) {
    case Store::kNone: break;
    case Store::kPlain:
    // Remapped entries are stored unchanged here; read applies remapStrength to the two strengths
    // later.
    case Store::kRemap: *f = raw.f; break;
    case Store::kKelvin: *f = raw.f + 273.0f; break;
    case Store::kMinusTen: *f = raw.f - 10.0f; break;
    case Store::kPercent: *f = raw.f * 0.01f; break;
    case Store::kHalfPercent: *f = raw.f * 0.01f * 0.5f; break;
    case Store::kByte: fieldAt<uint8_t>(set, e.offset) = raw.i != 0 ? 1 : 0; break;
    case Store::kDriveType: fieldAt<int32_t>(set, e.offset) = driveTypeOf(raw.text); break;
    case Store::kEngineLayout: fieldAt<int32_t>(set, e.offset) = engineLayoutOf(raw.text); break;
    case Store::kFlags:
      // Spreads the low 12 bits over 12 bytes in a row, one per bit: a value of 5 sets the first
      // and third byte to 1 and the others to 0.
      for (uint32_t bit = 0; bit < 12; ++bit) (&fieldAt<uint8_t>(set, e.offset))[bit] = (raw.i >> bit) & 1;
      break;
    case Store::kInt: fieldAt<int32_t>(set, e.offset) = raw.i; break;
    case Store::kRadians: *f = raw.f * KtMath::kPi / 180.0f; break;
    case Store::kDegreesToRadians: *f = raw.f * 0.017453292f; break;
    case Store::kIntToFloat: *f = static_cast<float>(raw.i); break;
    case Store::kIntPercent: *f = static_cast<float>(raw.i) * 0.01f; break;
    case Store::kName: {
      char* name = &fieldAt<char>(set, e.offset);
      // The field has to hold 64 bytes; a longer name is cut to 63 characters.
      strncpy(name, raw.text, 63);
      name[63] = 0;
      break;
    }
    case Store::kPadLockTable:
      if (raw.array.values == nullptr) break;  // absent: the switch is off
      // Fewer than 25 values is an error and extra ones are ignored. The angles are turned from
      // degrees into radians, while the extra word is stored as the step without conversion.
      KT_FAIL_IF(raw.array.count < 25, KtErr::kIoError, "handling file: pad_lock_table has %d of 25 values", raw.array.count);
      for (int32_t i = 0; i < 25; ++i) set.pad_lock_table[i] = raw.array.getFloat(i) * KtMath::kPi / 180.0f;
      set.pad_lock_table_step = raw.array.getExtraFloat();
      break;
    case Store::kCurveTable:
      KT_FAIL_IF(raw.array.count < 32, KtErr::kIoError, "handling file: curve_table has %d of 32 values", raw.array.count);
      for (int32_t i = 0; i < 32; ++i) set.curve_table[i] = raw.array.getFloat(i);
      set.curve_table_step = raw.array.getExtraFloat();
      break;
    case Store::kSine: *f = sinf(raw.f * KtMath::kPi / 180.0f); break;
    // Miles per hour to metres per second: 60 becomes 26.8224.
    case Store::kMph: *f = raw.f * 1609.344f / 3600.0f; break;
    case Store::kMagnitude:
      *f = raw.f < 0.0f ? -raw.f : raw.f;
      // The field keeps just the magnitude, so the sign is noted separately; the memset in read
      // has left the flag at 0 for other values.
      if (raw.f < 0.0f) set.wheelspin_grip_loss_was_negative = 1;
      break;
    case Store::kIndexSet: return parseIndexSet(e.name, raw.text, &fieldAt<uint32_t>(set, e.offset));
    case Store::kPlusOne: *f = raw.f + 1.0f; break;
    case Store::kAtLeastHundredth: *f = raw.f < 0.01f ? 0.01f : raw.f; break;
    case Store::kOneAndHalf: *f = raw.f * 1.5f; break;
  }
  return KtErr::kOk;
}

void readEntry(KtHandlingParameterReader& reader, uint32_t index, RawValue& raw) {
  const KtHandlingEntry& e = KtHandlingEntries::get(index);
  switch (e.kind) {
    case KtHandlingEntryKind::kFloat: raw.f = reader.readFloat(KtHandlingEntries::watchName(index), e.minVersion, e.defaultValue); break;
    case KtHandlingEntryKind::kInt: raw.i = reader.readInt(e.minVersion, static_cast<int32_t>(e.defaultValue)); break;
    case KtHandlingEntryKind::kBool: raw.i = reader.readBool(e.minVersion, e.defaultValue != 0.0f) ? 1 : 0; break;
    case KtHandlingEntryKind::kText: raw.text = reader.readString(e.minVersion, ""); break;
    // The result can be dropped because read checks hasFailed after each entry, and an absent pad
    // lock table is recognised by its null values.
    case KtHandlingEntryKind::kArray: (void)reader.readArray(e.minVersion, raw.array); break;
  }
}

// Estimates stiffness as load over deflection. The load divided by pressure, turned from psi into
// pascals, and by width gives the length of the contact patch; the deflection is how far that
// chord lies inside the tyre's circle. A load of 3000 at 29 psi, width 0.2 and radius 0.3 gives a
// patch of about 0.075, a deflection of about 0.00235 and a constant near 1.27 million.
float tyreSpringConstant(float load, float pressure, float width, float radius) {
  const float z = load / (pressure * 6894.7573f) / width;
  // A patch as long as the diameter leaves nothing under the root, and a longer one would make it
  // negative.
  if (z >= 2.0f * radius) return 0.0f;
  return load / (radius - sqrtf(radius * radius - z * z / 4.0f));
}

// Keeps the two ends of a range from being equal. Ends that already differ stay as they are,
// whichever is larger.
void separate(float& raised, float other, float by) {
  if (raised == other) raised += by;
}
} // namespace

KtErrorCode KtHandlingParameterSet::read(KtHandlingParameterReader& reader) {
  reader.setPosition(8);
  // Clears the set before the checks, so a block with a bad header leaves it all zero and not half
  // old.
  memset(static_cast<void*>(this), 0, sizeof(*this));
  const int32_t version = reader.getVersion();
  KT_FAIL_IF(reader.hasFailed(), KtErr::kIoError, "handling file: no header");
  KT_FAIL_IF(version < 0, KtErr::kIoError, "handling file: version %d", version);
  static RawValue const kUnset{};
  RawValue raw[KtHandlingEntries::kCount];
  bool padLockTablePresent = false;
  for (uint32_t i = 0; i < KtHandlingEntries::kCount; ++i) {
    const KtHandlingEntry& e = KtHandlingEntries::get(i);
    raw[i] = kUnset;
    // The default goes in first, so an entry that is not present is still stored with its default.
    raw[i].f = e.defaultValue;
    raw[i].i = static_cast<int32_t>(e.defaultValue);
    if (KtHandlingEntries::isPresent(i, version, padLockTablePresent)) readEntry(reader, i, raw[i]);
    // Whether the table is present is learned during the loop, so this switch must come ahead of
    // the entries that depend on it.
    if (i == KtHandlingEntries::kPadLockTablePresent) padLockTablePresent = raw[i].i != 0;
    // Checking after each entry lets the message name the one where the data ran out.
    KT_FAIL_IF(reader.hasFailed(), KtErr::kIoError, "handling file: version %d ends inside %s at byte %u", version,
               e.name, reader.getPosition());
  }
  static const uint32_t kRideHeightFront = static_cast<uint32_t>(KtHandlingEntries::find("ride_height_adjust_front"));
  // An older block lacks the entry that follows the front ride height, so it takes the front
  // value. This must happen before the raw values are stored.
  if (version < KtHandlingEntries::get(kRideHeightFront + 1).minVersion) raw[kRideHeightFront + 1].f = raw[kRideHeightFront].f;
  for (uint32_t i = 0; i < KtHandlingEntries::kCount; ++i)
    if (KtErrorCode code = storeEntry(*this, KtHandlingEntries::get(i), raw[i])) return code;

  auto rawOf = [&](const char* name) { return raw[KtHandlingEntries::find(name)].f; };
  // A negative delay asks for half the gear time: 0.2 gives 0.1.
  if (auto_clutch_gear_delay < 0.0f) auto_clutch_gear_delay = clutch_gear_time * 0.5f;
  if (version >= 9) {
    // From version 9 the two torques come from a total and a front share: 0.6 of 2000 gives 1200
    // front and 800 rear.
    const float bias = rawOf("brake_bias");
    const float total = rawOf("brake_torque_total");
    brake_torque_front = bias * total;
    brake_torque_rear = (1.0f - bias) * total;
  }
  if (pad_lock_table_present != 0) {
    pad_min_lock = pad_lock_table[0];
    for (float angle : pad_lock_table) pad_min_lock = angle < pad_min_lock ? angle : pad_min_lock;
  }
  if (speed_for_full_starting_wheelspin == speed_for_no_starting_wheelspin) speed_for_full_starting_wheelspin -= 0.001f;

  if (version <= 6) {
    const float frontZone = rawOf("front_damper_post_zone_scale");
    const float frontRebound = rawOf("front_rebound_damper_multiplier");
    const float rearZone = rawOf("rear_damper_post_zone_scale");
    const float rearRebound = rawOf("rebound_damping_multiple");
    // Up to version 6 the damper rates are products of the base damping. With damping 3000, zone
    // scale 0.5 and rebound multiplier 2, fast bump is 1500, fast rebound 3000 and slow rebound
    // 6000. Fast bump must come first because fast rebound builds on it.
    front_fast_bump = frontZone * damping_front;
    front_fast_rebound = frontRebound * front_fast_bump;
    front_slow_rebound = frontRebound * damping_front;
    rear_fast_bump = rearZone * damping_rear;
    rear_fast_rebound = rearRebound * rear_fast_bump;
    rear_slow_rebound = rearRebound * damping_rear;
  }
  // The mapped value replaces the strength in the same field, so this may run only once per read:
  // 0 turns into 1000000 and 1 into 0.
  atc_strength = remapStrength(atc_strength);
  abs_strength = remapStrength(abs_strength);
  separate(visual_vib_top_speed, visual_vib_bottom_speed, 1.0f);
  separate(visual_vib_max_threshold, visual_vib_min_threshold, 0.1f);
  curve_table_peak_ratio = 0.0f;
  // Finds the steepest line from the origin to a point of the curve. It starts at 1 because the
  // first point has a distance of 0 to divide by; with step 0.5, a value of 3 at index 4 gives
  // 1.5.
  for (int32_t i = 1; i < 32; ++i) {
    const float ratio = curve_table[i] / (static_cast<float>(i) * curve_table_step);
    if (ratio > curve_table_peak_ratio) curve_table_peak_ratio = ratio;
  }
  // Values below -1 ask for a derived point: com_z 0.5 and downforce_central 1.8 give 0.5 - 0.1 =
  // 0.4. Exactly -1 is kept.
  if (downforce_pressure_point_in_air_upwards < -1.0f)
    downforce_pressure_point_in_air_upwards = com_z - 0.18f / downforce_central;
  separate(rear_diff_full_effect_rate, rear_diff_no_effect_rate, 1.0f);
  separate(centre_diff_full_effect_rate, centre_diff_no_effect_rate, 1.0f);
  separate(front_diff_full_effect_rate, front_diff_no_effect_rate, 1.0f);
  // The load on one wheel: com_z is the front share of the weight, halved for two wheels. A mass
  // of 1200 with com_z 0.55 gives about 3237 in front and 2649 at the rear.
  const float frontLoad = mass * com_z * 0.5f * 9.81f;
  const float rearLoad = mass * (1.0f - com_z) * 0.5f * 9.81f;
  // Below version 4 the spring constants stay as stored from the entries. The damping below needs
  // them, so it comes after this.
  if (version >= 4) {
    front_tyre_spring_constant = tyreSpringConstant(frontLoad, front_pressure, front_width, front_radius);
    rear_tyre_spring_constant = tyreSpringConstant(rearLoad, rear_pressure, rear_width, rear_radius);
  }
  // Critical damping, twice the root of stiffness times mass, with the tyre factor inside the
  // root. A stiffness of 250000, a factor of 0.01 and 400 on the wheel give 2 * 1000 = 2000.
  front_tyre_damping = 2.0f * sqrtf(front_tyre_spring_constant * rawOf("tyre_damping_factor_front") * mass * com_z * 0.5f);
  rear_tyre_damping =
      2.0f * sqrtf(rear_tyre_spring_constant * rawOf("tyre_damping_factor_rear") * mass * (1.0f - com_z) * 0.5f);
  return KtErr::kOk;
}
