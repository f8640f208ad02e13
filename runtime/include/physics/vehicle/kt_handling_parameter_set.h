// The handling parameters that tune one simulated car, read from the versioned positional
// handling file that a vehicle mechanics asset ("CTF~") carries.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

// An array entry as it lies in the block: count, the extra word, then count 4-byte values.
struct KtHandlingParameterArray {
  const uint8_t* values = nullptr;  // unaligned, inside the block
  int32_t count = 0;
  uint32_t extraWord = 0;

  float getFloat(int32_t i) const;
  float getExtraFloat() const;
};

// Walks a handling file block. Every read is bounded by the block: the first read that would
// pass its end (or a text without its NUL, or a negative array count) sets a sticky failure,
// after which reads move nothing and answer their defaults.
class KtHandlingParameterReader {
public:
  // Reads the ignored first word and the version; the position is then 8.
  KtHandlingParameterReader(const void* data, uint32_t size);

  // An editor's watches: each named float read records its raw bits and offset. Arrays record
  // their extra word and values against watches with an empty name.
  void setWatches(uint32_t count, const char* const* names, uint32_t* values, uint32_t* offsets);

  float readFloat(const char* name, int32_t minVersion, float fallback);
  int32_t readInt(int32_t minVersion, int32_t fallback);
  bool readBool(int32_t minVersion, bool fallback);
  // The text in place inside the block (not a copy).
  const char* readString(int32_t minVersion, const char* fallback);
  // False below minVersion or on failure; the values stay in the block.
  bool readArray(int32_t minVersion, KtHandlingParameterArray& out);

  int32_t getVersion() const { return m_version; }
  uint32_t getPosition() const { return m_position; }
  void setPosition(uint32_t position) { m_position = position; }
  bool hasFailed() const { return m_failed; }

private:
  bool take(uint32_t bytes);
  uint32_t word(uint32_t at) const;
  void watch(const char* name, uint32_t bits, uint32_t at);

  const uint8_t* m_data;
  uint32_t m_size;
  uint32_t m_position = 0;
  int32_t m_version = 0;
  bool m_failed = false;
  uint32_t m_watchCount = 0;
  const char* const* m_watchNames = nullptr;
  uint32_t* m_watchValues = nullptr;
  uint32_t* m_watchOffsets = nullptr;
};

// One field per entry of the handling file under the entry's name, in file order, with the
// units the car simulation works in; then the derived fields.
struct KtHandlingParameterSet {
  float abs_strength;
  float air_density_multiple;
  float air_resistance_x;
  float air_resistance_y;
  float air_resistance_z;
  float ambient_temperature;
  float anti_roll_front;
  float anti_roll_rear;
  float atc_strength;
  float auto_clutch_full_point;
  float auto_clutch_gear_delay;
  float auto_clutch_zero_point;
  uint8_t switch_a;
  float brake_torque_front;
  float brake_torque_rear;
  float bumpy_surface_factor;
  float camber_back_left;
  float camber_back_right;
  float camber_front_left;
  float camber_front_right;
  float centre_diff_full_effect_rate;
  float centre_diff_max_torque;
  float centre_diff_no_effect_rate;
  float chase_cam_velocity_prop;
  float clutch_gear_time;
  float clutch_lift_rate;
  float clutch_max_torque;
  float com_y;
  float com_z;
  float damping_front;
  float damping_rear;
  float diff_off_throttle_multiplier;
  uint8_t switch_b;
  float downforce_central;
  float downforce_directionality;
  float downforce_pressure_point;
  float downforce_pressure_point_in_air;
  float downforce_pressure_point_in_air_upwards;
  float downforce_proportion_front_bumper;
  float downforce_proportion_front_wing;
  float downforce_proportion_spoiler;
  float downforce_rear_and_front;
  uint8_t switch_c;
  int32_t drive_type;
  float engine_friction;
  float engine_inertia;
  int32_t engine_layout;
  uint8_t flag_0, flag_1, flag_2, flag_3, flag_4, flag_5, flag_6, flag_7, flag_8, flag_9, flag_10, flag_11;
  int32_t int_setting_a;
  float front_burst_tyre_grip_multiple;
  float front_castor;
  float front_damper_zone_division;
  float front_diff_full_effect_rate;
  float front_diff_max_torque;
  float front_diff_no_effect_rate;
  float front_fast_bump;
  float front_fast_rebound;
  float front_peak_slip;
  float front_peak_tyre_depth;
  float front_pressure;
  float front_radius;
  uint8_t front_wheel_switch;
  float front_roll_centre;
  float front_rolling_resistance;
  float front_slow_rebound;
  float front_tyre_spring_constant;
  float front_visual_camber;
  float front_visual_sqsh_cam;
  float front_visual_sqsh_lin;
  float front_visual_sqsh_quad;
  float front_visual_stch_cam;
  float front_visual_stch_lin;
  float front_visual_stch_quad;
  float front_width;
  float int_setting_b;
  float int_setting_c;
  float gear_1st;
  float gear_1st_downshift_multiple;
  float gear_2nd;
  float gear_3rd;
  float gear_4th;
  float gear_5th;
  float gear_6th;
  float gear_7th;
  float gear_8th;
  float gear_all_downshift_multiple;
  float gear_change_throttle_off_time;
  float gear_change_throttle_on_time;
  float gear_reverse;
  float grip_front;
  float grip_rear;
  float handbrake_grip_loss;
  float handbrake_strength_multiple;
  uint8_t turbo_fitted;
  float high_speed_for_steering_rate;
  float high_speed_steering_rate;
  float idle_rate;
  float inertia_x;
  float inertia_y;
  float inertia_z;
  float jumpassist_fall_rate;
  float jumpassist_multiple_cap;
  float jumpassist_fall_rate_2;
  uint8_t switch_e;
  uint8_t pad_lock_table_present;
  int32_t int_setting_d;
  float low_speed_for_steering_rate;
  float low_speed_steering_rate;
  float lowspeed_engine_momentum_boost;
  float magic_brake;
  float mass;
  float max_steering_lock;
  float max_wheel_height_front;
  float max_wheel_height_rear;
  float min_wheel_height_front;
  float min_wheel_height_rear;
  char car_name[64];
  uint8_t switch_f;
  float pad_auto_steer;
  float pad_linearity;
  float pad_lock_table[25];
  float pad_lock_table_step;
  float pad_min_lock;
  uint8_t switch_g;
  float curve_table[32];
  float curve_table_step;
  float rear_burst_tyre_grip_multiple;
  float rear_castor;
  float rear_damper_zone_division;
  float rear_diff_full_effect_rate;
  float rear_diff_max_torque;
  float rear_diff_no_effect_rate;
  float rear_drive_proportion;
  float rear_fast_bump;
  float rear_fast_rebound;
  float rear_peak_slip;
  float rear_peak_tyre_depth;
  float rear_pressure;
  float rear_radius;
  uint8_t rear_wheel_switch;
  float rear_roll_centre;
  float rear_rolling_resistance;
  float rear_slow_rebound;
  float rear_tyre_spring_constant;
  float rear_visual_camber;
  float rear_visual_sqsh_cam;
  float rear_visual_sqsh_lin;
  float rear_visual_sqsh_quad;
  float rear_visual_stch_cam;
  float rear_visual_stch_lin;
  float rear_visual_stch_quad;
  float rear_width;
  float rev_limit;
  float reverse_to_1st_transition_speed;
  float ride_height_adjust_front;
  float ride_height_adjust_rear;
  float road_angle_for_no_grip;
  float selfsteer_angle_threshold;
  uint8_t selfsteer_switch_a;
  float selfsteer_low_speeds;
  float selfsteer_lowangle_threshold;
  float selfsteer_max_return_rate;
  float selfsteer_min_return_rate;
  float selfsteer_only_if_correcting;
  float selfsteer_only_when_needed;
  uint8_t selfsteer_switch_b;
  float selfsteer_speed_threshold;
  float skidding_grip_drop;
  float speed_for_full_pad_lock;
  float speed_for_full_starting_wheelspin;
  float speed_for_no_starting_wheelspin;
  float starter_motor_strength_multiple;
  float stating_wheelspin_grip_loss;
  float steering_rate_to_centre_mult;
  float steering_rate_to_desired_mult;
  float suspension_strength_front;
  float suspension_strength_rear;
  float toe_in_front;
  float toe_in_rear;
  uint32_t index_set_a[4];
  uint32_t index_set_b[4];
  float tyre_inertia_multiple_with_drift_steer;
  float tyre_inertias_high_speed;
  float tyre_inertias_lowest_speed;
  float tyre_inertias_mid_speed;
  float tyre_patch_shape_front;
  float tyre_patch_shape_rear;
  float tyre_patch_temp_road_rate;
  float tyre_patch_temp_roll_rate;
  float tyre_patch_temp_spread_rate;
  float tyre_patch_temp_work_rate;
  float tyre_x_inertia_multiple_high;
  float tyre_x_inertia_multiple_mid;
  float tyre_y_inertia_multiple_high;
  float tyre_y_inertia_multiple_mid;
  float tyre_z_inertia_multiple_high;
  float tyre_z_inertia_multiple_mid;
  uint8_t switch_h;
  char second_name[64];
  float visual_acc_cap_pitch;
  float visual_acc_cap_roll;
  float visual_acc_new_rate;
  float visual_acc_scale_pitch;
  float visual_acc_scale_roll;
  float visual_amplification_pitch;
  float visual_amplification_roll;
  float visual_front_max_height;
  float visual_rear_max_height;
  float visual_turn_rate;
  float visual_vib_bottom_amount;
  float visual_vib_bottom_speed;
  float visual_vib_frequency;
  float visual_vib_interval;
  float visual_vib_max_threshold;
  float visual_vib_min_threshold;
  float visual_vib_top_amount;
  float visual_vib_top_speed;
  float visual_wheel_xv_limit;
  float wear_rate_multiple;
  float weather_power_multiple;
  float weight_grip_power;
  float wheel_inertia_front;
  float wheel_inertia_rear;
  float wheel_max_side_shift;
  float wheel_side_force_to_shift;
  float wiper_cycle_offset;
  float curve_table_peak_ratio;
  float front_tyre_damping;
  float rear_tyre_damping;
  uint8_t wheelspin_grip_loss_was_negative;

  // Zero-fills the record and reads every entry from position 8, then derives the rest.
  // A truncated block, a negative version, a pad lock table short of 25 or a curve table
  // short of 32 values, or an index list naming a value outside 0..127 refuses the file (5).
  [[nodiscard]] KtErrorCode read(KtHandlingParameterReader& reader);
};
