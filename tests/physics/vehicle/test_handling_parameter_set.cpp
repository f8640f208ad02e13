// Handling files written through the shared entry table and read back: versions, absent
// entries, conversions, derivations and the files the reader refuses.
#include "physics/vehicle/kt_handling_entries.h"
#include "physics/vehicle/kt_handling_parameter_set.h"
#include "support/kt_capture_log.h"
#include "vehicle/kt_handling_file_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
using Values = std::vector<std::pair<std::string, std::string>>;

// Name and value texts become file bytes in writeFile, and readFile parses those bytes into a
// fresh KtHandlingParameterSet; read chains the two for tests that need only the set. Float
// results go through the kFieldCases table and one parameterised body, while integers, texts, bit
// sets and tables have tests of their own. The refusal tests damage the written bytes, or give the
// writer values the reader must turn down, then check the error code. Nothing is shared between
// tests except the constant case table.
std::vector<uint8_t> writeFile(int32_t version, const Values& values) {
  KtHandlingFileWriter writer(version);
  // The expectation does not stop the loop, so a name or value the writer turns down fails the
  // test by name while the remaining entries are still written.
  for (const auto& [name, value] : values) EXPECT_TRUE(writer.set(name, value)) << name;
  return writer.write();
}

// With a code pointer the caller judges the result; without one, anything but kOk fails the
// running test. The set comes back in both cases, so after a refusal it may be only partly filled.
std::unique_ptr<KtHandlingParameterSet> readFile(const std::vector<uint8_t>& bytes, KtErrorCode* code = nullptr) {
  auto set = std::make_unique<KtHandlingParameterSet>();
  KtHandlingParameterReader reader(bytes.data(), static_cast<uint32_t>(bytes.size()));
  const KtErrorCode result = set->read(reader);
  if (code != nullptr) *code = result;
  else EXPECT_EQ(result, KtErr::kOk);
  return set;
}

// The byte vector is a temporary that is gone once this returns, so a set read here can be
// examined later only if it keeps copies and no pointers into the file.
std::unique_ptr<KtHandlingParameterSet> read(int32_t version, const Values& values) {
  return readFile(writeFile(version, values));
}

struct FieldCase {
  const char* what;
  int32_t version;
  Values values;
  // A pointer to a float member lets one test body check whichever field a row names. Integer and
  // text fields do not fit this type, which is why they are checked in separate tests.
  float KtHandlingParameterSet::*field;
  float expected;
};

class HandlingFieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(HandlingFieldTest, ReadsTheFieldAsTheVersionAndConversionSay) {
  const FieldCase& c = GetParam();
  auto set = read(c.version, c.values);
  // The tolerance is one part in ten thousand, but not less than 1e-4. For the equal wheelspin
  // speeds it is about 0.00045, still fine enough to tell 4.4694 from 4.4704.
  EXPECT_NEAR((*set).*c.field, c.expected, 1e-4f * std::max(1.0f, std::fabs(c.expected))) << c.what;
}

// Inputs are chosen so that each rule gives its own number. Strength 0.25 lies midway between 32
// and 16, giving 24. In version 9 a bias of 0.6 splits 2000 into 1200 and 800, and the stored
// front torque of 5 is ignored. In version 6 the front dampers give 2 * 3 = 6 for the fast bump,
// and 6 * 1.5 = 9 for the fast rebound. Rows on both sides of a version step, such as 8 and 9 or 6
// and 7, pin where reading changes to deriving or back.
const FieldCase kFieldCases[] = {
    {"version 0 has no abs_strength: default 1 remaps to 0", 0, {}, &KtHandlingParameterSet::abs_strength, 0.0f},
    {"version 0 has no atc_strength: default 0 remaps to 1000000", 0, {}, &KtHandlingParameterSet::atc_strength, 1000000.0f},
    {"abs_strength 0.25 lies between 32 and 16", 10, {{"abs_strength", "0.25"}}, &KtHandlingParameterSet::abs_strength, 24.0f},
    {"abs_strength 1.0 reads the last table point", 10, {{"abs_strength", "1.0"}}, &KtHandlingParameterSet::abs_strength, 0.0f},
    {"abs_strength above 1 is clamped", 10, {{"abs_strength", "3.5"}}, &KtHandlingParameterSet::abs_strength, 0.0f},
    {"abs_strength below 0 is clamped", 10, {{"abs_strength", "-2"}}, &KtHandlingParameterSet::abs_strength, 1000000.0f},
    {"version 8 keeps the front brake torque", 8, {{"brake_torque_front", "900"}, {"brake_torque_rear", "600"}},
     &KtHandlingParameterSet::brake_torque_front, 900.0f},
    {"version 8 keeps the rear brake torque", 8, {{"brake_torque_front", "900"}, {"brake_torque_rear", "600"}},
     &KtHandlingParameterSet::brake_torque_rear, 600.0f},
    {"version 9 derives the front torque", 9, {{"brake_bias", "0.6"}, {"brake_torque_total", "2000"}, {"brake_torque_front", "5"}},
     &KtHandlingParameterSet::brake_torque_front, 1200.0f},
    {"version 9 derives the rear torque", 9, {{"brake_bias", "0.6"}, {"brake_torque_total", "2000"}},
     &KtHandlingParameterSet::brake_torque_rear, 800.0f},
    {"version 6 derives front_fast_bump", 6, {{"front_damper_post_zone_scale", "2"}, {"damping_front", "3"}},
     &KtHandlingParameterSet::front_fast_bump, 6.0f},
    {"version 6 derives front_fast_rebound", 6,
     {{"front_damper_post_zone_scale", "2"}, {"damping_front", "3"}, {"front_rebound_damper_multiplier", "1.5"}},
     &KtHandlingParameterSet::front_fast_rebound, 9.0f},
    {"version 6 derives front_slow_rebound", 6, {{"damping_front", "3"}, {"front_rebound_damper_multiplier", "1.5"}},
     &KtHandlingParameterSet::front_slow_rebound, 4.5f},
    {"version 6 derives rear_fast_rebound", 6,
     {{"rear_damper_post_zone_scale", "2"}, {"damping_rear", "4"}, {"rebound_damping_multiple", "0.5"}},
     &KtHandlingParameterSet::rear_fast_rebound, 4.0f},
    {"version 6 derives rear_slow_rebound", 6, {{"damping_rear", "4"}, {"rebound_damping_multiple", "0.5"}},
     &KtHandlingParameterSet::rear_slow_rebound, 2.0f},
    {"version 7 reads the dampers", 7,
     {{"front_damper_post_zone_scale", "2"}, {"damping_front", "3"}, {"front_fast_bump", "11"}},
     &KtHandlingParameterSet::front_fast_bump, 11.0f},
    {"version 7 reads rear_slow_rebound", 7, {{"rear_slow_rebound", "7"}}, &KtHandlingParameterSet::rear_slow_rebound, 7.0f},
    {"absent auto_clutch_gear_delay is half of clutch_gear_time", 13, {{"clutch_gear_time", "0.4"}},
     &KtHandlingParameterSet::auto_clutch_gear_delay, 0.2f},
    {"a negative auto_clutch_gear_delay is half of clutch_gear_time", 14,
     {{"clutch_gear_time", "0.4"}, {"auto_clutch_gear_delay", "-3"}}, &KtHandlingParameterSet::auto_clutch_gear_delay, 0.2f},
    {"auto_clutch_gear_delay read from version 14", 14, {{"clutch_gear_time", "0.4"}, {"auto_clutch_gear_delay", "0.3"}},
     &KtHandlingParameterSet::auto_clutch_gear_delay, 0.3f},
    {"absent ride_height_adjust_rear takes the front value", 4, {{"ride_height_adjust_front", "0.07"}},
     &KtHandlingParameterSet::ride_height_adjust_rear, 0.07f},
    {"ride_height_adjust_rear from version 5", 5, {{"ride_height_adjust_front", "0.07"}, {"ride_height_adjust_rear", "0.02"}},
     &KtHandlingParameterSet::ride_height_adjust_rear, 0.02f},
    {"equal wheelspin speeds: the full one lowered", 0,
     {{"speed_for_full_starting_wheelspin", "10"}, {"speed_for_no_starting_wheelspin", "10"}},
     &KtHandlingParameterSet::speed_for_full_starting_wheelspin, 4.4694f},
    {"equal wheelspin speeds: the other kept", 0,
     {{"speed_for_full_starting_wheelspin", "10"}, {"speed_for_no_starting_wheelspin", "10"}},
     &KtHandlingParameterSet::speed_for_no_starting_wheelspin, 4.4704f},
    {"negative grip loss kept as its magnitude", 0, {{"stating_wheelspin_grip_loss", "-0.3"}},
     &KtHandlingParameterSet::stating_wheelspin_grip_loss, 0.3f},
    {"ambient temperature in kelvin", 12, {{"ambient_temperature", "20"}}, &KtHandlingParameterSet::ambient_temperature, 293.0f},
    {"absent ambient temperature is 25 degrees", 11, {}, &KtHandlingParameterSet::ambient_temperature, 298.0f},
    {"castor in radians", 0, {{"front_castor", "180"}}, &KtHandlingParameterSet::front_castor, 3.14159265f},
    {"steering lock in radians", 0, {{"max_steering_lock", "30"}}, &KtHandlingParameterSet::max_steering_lock, 0.52359876f},
    {"road angle as its sine", 0, {{"road_angle_for_no_grip", "30"}}, &KtHandlingParameterSet::road_angle_for_no_grip, 0.5f},
    {"front wing proportion halved", 0, {{"downforce_proportion_front_wing", "40"}},
     &KtHandlingParameterSet::downforce_proportion_front_wing, 0.2f},
    {"int_setting_c as a fraction", 0, {{"int_setting_c", "250"}}, &KtHandlingParameterSet::int_setting_c, 2.5f},
    {"wear rate times 1.5", 0, {{"wear_rate_multiple", "2"}}, &KtHandlingParameterSet::wear_rate_multiple, 3.0f},
    {"visual max height raised to 0.01", 0, {{"visual_front_max_height", "0.001"}},
     &KtHandlingParameterSet::visual_front_max_height, 0.01f},
    {"equal vibration speeds separated", 0, {{"visual_vib_top_speed", "5"}, {"visual_vib_bottom_speed", "5"}},
     &KtHandlingParameterSet::visual_vib_top_speed, 6.0f},
    {"equal differential rates separated", 0, {{"rear_diff_no_effect_rate", "2"}, {"rear_diff_full_effect_rate", "2"}},
     &KtHandlingParameterSet::rear_diff_full_effect_rate, 3.0f},
    {"pressure point in the air below -1 after lowering", 0,
     {{"downforce_pressure_point_in_air_upwards", "5"}, {"com_z", "0.5"}, {"downforce_central", "0.9"}},
     &KtHandlingParameterSet::downforce_pressure_point_in_air_upwards, 0.3f},
    {"selfsteer return rate default in radians", 15, {}, &KtHandlingParameterSet::selfsteer_max_return_rate, 17453.29f},
    {"wheel side-force default before version 3", 2, {}, &KtHandlingParameterSet::wheel_side_force_to_shift, 0.0000666f},
    {"tyre spring constant from version 3 file", 3, {{"front_tyre_spring_constant", "150000"}},
     &KtHandlingParameterSet::front_tyre_spring_constant, 150000.0f},
    {"a patch twice the radius gives no spring", 4,
     {{"mass", "1000"}, {"com_z", "0.5"}, {"front_pressure", "0.001"}, {"front_width", "0.2"}, {"front_radius", "0.3"}},
     &KtHandlingParameterSet::front_tyre_spring_constant, 0.0f},
    {"a patch twice the radius gives no damping", 6,
     {{"mass", "1000"}, {"com_z", "0.5"}, {"front_pressure", "0.001"}, {"front_width", "0.2"}, {"front_radius", "0.3"}},
     &KtHandlingParameterSet::front_tyre_damping, 0.0f},
    {"curve table peak ratio", 0, {{"curve_table", "10 0 50 60 90 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"}},
     &KtHandlingParameterSet::curve_table_peak_ratio, 5.0f},
};
// Each row becomes a test named by its index, so a row inserted in the middle renumbers those
// after it. The text in what is the steady way to identify a failing row.
INSTANTIATE_TEST_SUITE_P(Cases, HandlingFieldTest, ::testing::ValuesIn(kFieldCases));

// Repeats the derivation by hand for a patch that fits the wheel; the table rows cover the patch
// that does not.
TEST(HandlingParameterSet, TyreSpringAndDampingFollowTheLoadAndThePatch) {
  auto set = read(6, {{"mass", "1000"}, {"com_z", "0.5"}, {"front_pressure", "30"}, {"front_width", "0.2"},
                      {"front_radius", "0.3"}, {"tyre_damping_factor_front", "0.5"}});
  // The mass of 1000 is halved twice, which leaves 250 kg or 2452.5 N on one tyre.
  const float load = 1000.0f * 0.5f * 0.5f * 9.81f;
  // Load over pressure is the contact area, and dividing by the width gives the patch length: 30
  // psi is about 206843 Pa, so the area is 0.01186 and the length 0.0593.
  const float z = load / (30.0f * 6894.7573f) / 0.2f;
  // The patch is a chord of the wheel circle, and the bracket is how far the tyre is pressed in,
  // here about 0.00147, giving a spring of about 1.67 million. A chord longer than 0.6 would put a
  // negative number under the root; the table rows with pressure 0.001 expect 0 for that.
  const float k = load / (0.3f - std::sqrt(0.09f - z * z / 4.0f));
  // In single precision the bracket subtracts two nearly equal numbers, and one rounding step
  // there moves k by about 2e-5 of itself, more than this tolerance. Rearranging the formula on
  // either side can therefore fail the test although the algebra is the same.
  EXPECT_NEAR(set->front_tyre_spring_constant, k, k * 1e-5f);
  // Twice the root of spring times mass, with the 250 kg from the load halved once more: k * 125
  // gives about 28900.
  EXPECT_NEAR(set->front_tyre_damping, 2.0f * std::sqrt(k * 0.5f * 1000.0f * 0.5f * 0.5f), 1.0f);
}

TEST(HandlingParameterSet, TextsSwitchesAndSetsTakeTheirForms) {
  auto set = read(18, {{"drive_type", "rear"}, {"engine_layout", "REAR INLINE"}, {"car_name", std::string(70, 'c')},
                       {"flags", "0x1005"}, {"index_list_a", "3/7/64"}, {"switch_h", "0"}, {"turbo_fitted", "1"},
                       {"stating_wheelspin_grip_loss", "-0.3"}});
  // These fields hold numbers looked up from words, so changing the order of the lookup values
  // breaks the expected 3 and 4.
  EXPECT_EQ(set->drive_type, 3);
  EXPECT_EQ(set->engine_layout, 4);
  // The 70 letters are cut to 63, leaving room for the closing NUL in a 64-byte field.
  EXPECT_EQ(strlen(set->car_name), 63u);
  // 0x1005 sets bits 0, 2 and 12, so flag_0 and flag_2 are on and flag_1 stays off.
  EXPECT_EQ(set->flag_0, 1);
  EXPECT_EQ(set->flag_2, 1);
  EXPECT_EQ(set->flag_1, 0);
  EXPECT_EQ(set->flag_11, 0);  // bit 12 lies beyond the twelve switches
  // An index selects bit index % 32 of word index / 32: 3 and 7 fall in word 0, while 64 is bit 0
  // of word 2.
  EXPECT_EQ(set->index_set_a[0], (1u << 3) | (1u << 7));
  EXPECT_EQ(set->index_set_a[1], 0u);
  EXPECT_EQ(set->index_set_a[2], 1u);
  EXPECT_EQ(set->index_set_b[0], 0u);
  EXPECT_EQ(set->switch_h, 0);
  EXPECT_EQ(set->turbo_fitted, 1);
  // The field itself keeps only the magnitude 0.3, so the sign of the input survives in this flag
  // alone.
  EXPECT_EQ(set->wheelspin_grip_loss_was_negative, 1);
  EXPECT_EQ(read(14, {{"drive_type", "All"}})->drive_type, 2);
  // An unknown word is no error: the read still ends with kOk, which readFile checks, and the type
  // becomes 0.
  EXPECT_EQ(read(14, {{"drive_type", "Hover"}})->drive_type, 0);
  EXPECT_EQ(read(14, {})->switch_h, 1);  // absent before version 15: on
}

TEST(HandlingParameterSet, PadLockTableSetsTheMinimumLock) {
  std::string table = "2.5";
  // The text starts with the step, 2.5, followed by 25 angles falling from 40 to 16 degrees.
  for (int i = 0; i < 25; ++i) table += " " + std::to_string(40 - i);
  auto set = read(13, {{"pad_lock_table_present", "1"}, {"pad_lock_table", table}, {"pad_min_lock", "1"}});
  EXPECT_NEAR(set->pad_lock_table[0], 40.0f * 3.14159265f / 180.0f, 1e-6f);
  EXPECT_FLOAT_EQ(set->pad_lock_table_step, 2.5f);
  // The table overrides the pad_min_lock of 1 given in the same file. The result is 16 degrees,
  // which is both the last and the smallest angle here.
  EXPECT_NEAR(set->pad_min_lock, 16.0f * 3.14159265f / 180.0f, 1e-6f);
  // without the switch the table is not in the file and the lock is read as it stands
  auto plain = read(13, {{"pad_min_lock", "10"}});
  EXPECT_NEAR(plain->pad_min_lock, 10.0f * 0.017453292f, 1e-7f);
  EXPECT_EQ(plain->pad_lock_table[0], 0.0f);
}

// Writer and reader must agree on which entries each version holds, so a new entry or version has
// to pass here for old files too.
TEST(HandlingParameterSet, EveryVersionOfADefaultFileReadsToItsEnd) {
  for (int32_t version = 0; version <= 18; ++version) {
    const std::vector<uint8_t> bytes = writeFile(version, {{"car_name", "kart"}});
    KtHandlingParameterSet set;
    KtHandlingParameterReader reader(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // A failure leaves the whole test, so later versions are not tried; the position would mean
    // nothing after a refused read.
    ASSERT_EQ(set.read(reader), KtErr::kOk) << version;
    // Ending exactly at the file size shows that no trailing entry was left unread, which kOk
    // alone does not prove.
    EXPECT_EQ(reader.getPosition(), bytes.size()) << version;
    EXPECT_STREQ(set.car_name, "kart");
  }
}

// Each watch receives the raw bits of a matching value and its byte offset in the file.
TEST(HandlingParameterSet, WatchesRecordTheNamedFloatsAndTheArrays) {
  const std::vector<uint8_t> bytes = writeFile(18, {{"mass", "750"}, {"jumpassist_fall_rate_2", "4"}});
  // MASS finds the entry written as mass, so letter case does not matter. The second name is the
  // one shared by the entry written as jumpassist_fall_rate_2.
  const char* names[] = {"MASS", "jumpassist_fall_rate", ""};
  uint32_t values[3] = {}, offsets[3] = {};
  KtHandlingParameterReader reader(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // The watches have to be in place before read, because they are filled while the entries go
  // past.
  reader.setWatches(3, names, values, offsets);
  KtHandlingParameterSet set;
  ASSERT_EQ(set.read(reader), KtErr::kOk);
  float mass, fall;
  // The watch stores the float's bit pattern in an integer: 750 arrives as 0x443B8000. Converting
  // the integer to float would give a different number, so the bytes are copied.
  memcpy(&mass, &values[0], 4);
  memcpy(&fall, &values[1], 4);
  EXPECT_EQ(mass, 750.0f);
  EXPECT_EQ(fall, 4.0f);  // the later entry with the shared name wins
  // The offset counts from the start of the file and points at the value's own bytes.
  EXPECT_EQ(memcmp(bytes.data() + offsets[0], &mass, 4), 0);
  EXPECT_GT(offsets[2], 0u);  // an array's words go to the unnamed watch
}

struct FaultCase {
  const char* what;
  std::vector<uint8_t> bytes;
  // Only a part of the message is needed here; it is searched for in the captured log text.
  const char* logged;
};

// The vector is taken by value, so the whole file stays intact for the other cases.
std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

TEST(HandlingParameterSet, RefusesFilesThatDoNotHoldWhatTheyAnnounce) {
  const std::vector<uint8_t> whole = writeFile(18, {{"car_name", "kart"}});
  const std::vector<uint8_t> named = writeFile(18, {{"skipped_text", "abcdefgh"}});
  // The iterators carry the zero bytes of the file into the string, so the search does not stop at
  // the first one. Cutting at textAt + 3 then leaves "abc" with no terminator.
  const size_t textAt = std::string(named.begin(), named.end()).find("abcdefgh");
  // The leading 1 is not counted as a table value, so 31 numbers after it make "31 of 32". The pad
  // lock text below works the same way with 24 of 25.
  std::string shortCurve = "1";
  for (int i = 0; i < 31; ++i) shortCurve += " 5";
  std::string shortTable = "1";
  for (int i = 0; i < 24; ++i) shortTable += " 10";
  // Index 128 is the first one out of range. In "4/128" the 4 is acceptable, and the message must
  // quote the piece that was not.
  const FaultCase cases[] = {
      {"empty", {}, "no header"},
      {"header only half there", cut(whole, 6), "no header"},
      {"cut inside the floats", cut(whole, 100), "ends inside"},
      {"cut one byte short", cut(whole, whole.size() - 1), "ends inside wiper_cycle_offset"},
      {"text without its NUL", cut(named, textAt + 3), "ends inside skipped_text"},
      {"negative version", writeFile(-1, {}), "version -1"},
      {"curve table of 31 values", writeFile(18, {{"curve_table", shortCurve}}), "curve_table has 31 of 32"},
      {"pad lock table of 24 values", writeFile(13, {{"pad_lock_table_present", "1"}, {"pad_lock_table", shortTable}}),
       "pad_lock_table has 24 of 25"},
      {"index 128", writeFile(11, {{"index_list_b", "4/128"}}), "index_list_b piece \"128\""},
      {"negative index", writeFile(11, {{"index_list_a", "-1"}}), "index_list_a piece"},
      {"index that is not a number", writeFile(11, {{"index_list_a", "3/x"}}), "index_list_a piece \"x\""},
  };
  for (const FaultCase& c : cases) {
    // A separate log for each case keeps the message of an earlier refusal from satisfying this
    // one.
    KtCaptureLog log;
    KtErrorCode code = 0;
    auto set = readFile(c.bytes, &code);
    EXPECT_EQ(code, KtErr::kIoError) << c.what;
    // Every case ends in the same error code, so only the message shows that the intended check
    // refused the file.
    EXPECT_TRUE(log.contains(c.logged)) << c.what << ": " << log.text();
  }
}

// The count is damaged in an otherwise valid file, so the refusal must come from comparing it with
// what the block can hold.
TEST(HandlingParameterSet, AnArrayCountBeyondTheBlockIsRefusedBeforeItIsUsed) {
  std::vector<uint8_t> bytes = writeFile(0, {});
  // the curve table's count sits right after entry 128; make it claim a billion values
  KtHandlingParameterReader probe(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // The unnamed watch collects array words and keeps the last one, which locates the curve table
  // without a fixed offset.
  const char* names[] = {""};
  uint32_t value = 0, offset = 0;
  probe.setWatches(1, names, &value, &offset);
  KtHandlingParameterSet set;
  // Without a successful probe the offset could still be 0, and the unsigned subtraction below
  // would wrap to a huge position.
  ASSERT_EQ(set.read(probe), KtErr::kOk);
  // Two 4-byte words, the count and one more, stand before the 32 values, so the last value lies 8
  // + 31 * 4 = 132 bytes after the count.
  const uint32_t countAt = offset - 8 - 31 * 4;  // from the last value back to the count
  // At 4 bytes each this count makes 2^32 bytes, which wraps to 0 in 32 bits. A size check that
  // multiplies in 32 bits would let it through.
  const uint32_t huge = 0x40000000u;
  memcpy(bytes.data() + countAt, &huge, 4);
  KtErrorCode code = 0;
  KtCaptureLog log;
  (void)readFile(bytes, &code);
  EXPECT_EQ(code, KtErr::kIoError);
}
} // namespace
