// Test support for device input: touch-control game values for both device kinds, and frames
// driven from replay text through the touch view, the touch device and the touch handler.
#pragma once

#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_xy_curve.h"
#include "framework/input/device_input_context.h"
#include "framework/input/touch_analogue_stick.h"
#include "framework/input/touch_buttons.h"
#include "framework/input/touch_controls_handler.h"
#include "game_value_fixture.h"
#include "platform/host/kt_touch_replay.h"
#include "platform/ios/kt_input_device_touch_responder.h"
#include "platform/ios/kt_touch_device.h"
#include "platform/ios/kt_touch_event_buffer.h"

#include <map>
#include <memory>
#include <cstring>
#include <string>

// Writes touch-control settings into the game value database and plays touch text against a
// handler built from them. SetUp stores the tablet and phone layouts and makes the responder; a
// test then calls makeHandler, loads text with replay and steps it with frame or frames. Each
// frame passes touches from the replay to the responder, then updates the device and last the
// handler, whose controls the test reads through the accessors.
class DeviceInputFixture : public GameValueFixture {
public:
  // One instance of a "touch_input" collection type: fields as float text unless listed in curves.
  void instance(const std::string& path, const std::string& type, const std::string& name,
                const std::map<std::string, std::string>& fields) {
    // Slots count from 0 for each path and type. The tablet's 12 buttons take 0 to 11 and the
    // phone's 12 to 23, so a button added by a test gets 24.
    int slot = slots[path + "/" + type]++;
    // The whole mask is stored again after each instance: three of them give 1, 3, then 7. Being
    // 32 bits wide, it has room for slots 0 to 31.
    masks[path + "/" + type] |= 1u << slot;
    set(path + "._" + type + "_instancebitmask0_", GameValueCode::kUnsigned, std::to_string(masks[path + "/" + type]));
    const std::string prefix = path + "." + type + "_" + std::to_string(slot) + ".";
    set(prefix + "_metadata_", GameValueCode::kString, name);
    for (const auto& [field, text] : fields) {
      // Both spellings of the curve's name are stored as a curve; all other fields go in as
      // floats.
      const bool curve = field == "input_curve" || field == "inputCurve";
      set(prefix + field, curve ? GameValueCode::kXYCurve : GameValueCode::kFloat, text);
    }
  }
  // A failed assertion here leaves only this function, so the test runs on with the value unset.
  void set(const std::string& name, uint8_t code, const std::string& text) {
    ASSERT_EQ(db->setValue(GameValueDatabase::hashName(name.c_str()), code, text.c_str(), GameValueDatabase::kDynamic), 0)
        << name;
  }
  void button(const std::string& name, float x, float y, float w = 0.1f, float h = 0.1f) {
    instance("touch_input", "simple_button_params", name,
             {{"region_posX", std::to_string(x)}, {"region_posY", std::to_string(y)},
              {"region_width", std::to_string(w)}, {"region_height", std::to_string(h)}});
  }

  // The sample layout: the tablet's sets, and the phone's moved down by 0.0625.
  void SetUp() override {
    // Has to come first: it creates the database that the calls below write to.
    GameValueFixture::SetUp();
    for (const char* prefix : {"iPad_", "iPhone_"}) {
      const float dy = std::string(prefix) == "iPhone_" ? 0.0625f : 0.0f;
      const std::string p = prefix;
      button(p + "weapon_button_params", 0.75f, 0.5f + dy);
      button(p + "boost_button_params", 0.875f, 0.75f + dy);
      button(p + "digital_steering_left_params", 0.125f, 0.75f + dy);
      button(p + "digital_steering_right_params", 0.375f, 0.75f + dy);
      button(p + "nto_tilt_weapon_button_params", 0.5f, 0.25f + dy);
      button(p + "nto_tilt_boost_button_params", 0.5f, 0.5f + dy);
      button(p + "nto_digi_weapon_button_params", 0.625f, 0.25f + dy);
      button(p + "nto_digi_boost_button_params", 0.625f, 0.5f + dy);
      // The tv pair leaves out dy, so it sits in the same place on both devices.
      button(p + "nto_tv_weapon_button_params", 0.0625f, 0.0625f);
      button(p + "nto_tv_boost_button_params", 0.0625f, 0.125f);
      button(p + "nto_digital_steering_left_params", 0.25f, 0.5f + dy, 0.25f, 0.25f);
      button(p + "nto_digital_steering_right_params", 0.75f, 0.5f + dy, 0.25f, 0.25f);
      instance("touch_input", "analogue_stick_params", p + "stick_params",
               {{"region_posX", "0.25"}, {"region_posY", std::to_string(0.5f + dy)}, {"region_width", "0.5"},
                {"region_height", "0.5"}, {"default_posX", "0.25"}, {"default_posY", std::to_string(0.5f + dy)},
                {"max_width", "0.25"}, {"max_height", "0.25"}, {"deadzoneX", "0.25"}, {"input_curve", "0,0.2,0.5,0.6,1,1"},
                {"max_display_width", "0.125"}, {"max_display_height", "0.125"}});
    }
    set("touch_input.misc.weaponButtonFlickDistance", GameValueCode::kFloat, "0.125");
    // The buffer is one shared instance, so it is emptied before and after each test to keep
    // touches from passing between tests.
    KtTouchEventBuffer::instance().reset();
    responder = std::make_unique<KtInputDeviceTouchResponder>(KtInputDeviceTouchResponder::Rect{0, 0, 1, 1});
  }
  // The handler was given the fixture's pool, so it goes before the base class checks that no
  // block is still live.
  void TearDown() override {
    handler.reset();
    responder.reset();
    KtTouchEventBuffer::instance().reset();
    GameValueFixture::TearDown();
  }

  // The source and device kind are set before initialise. The checks are EXPECT because ASSERT
  // cannot be used in a function that returns a value. The reference holds until the next
  // makeHandler or TearDown.
  TouchControlsHandler& makeHandler(bool phone = false) {
    handler = std::make_unique<TouchControlsHandler>(&pool, &context);
    handler->setParamsSource(db.get(), phone);
    EXPECT_EQ(handler->initialise(), 0);
    EXPECT_EQ(handler->activate(), 0);
    return *handler;
  }

  // Loads replay text; frame() then runs one frame of it.
  void replay(const char* text) { ASSERT_EQ(touches.parse(text, std::strlen(text)), 0); }
  // Needs makeHandler first. The frame number runs on when new text is loaded: after frames(3) the
  // next feed is for frame 3. Each step is 1/30 s, so 30 frames make a second.
  void frame() {
    (void)touches.feed(frameNumber++, *responder);
    device.update();
    ASSERT_EQ(handler->update(1.0f / 30.0f), 0);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }

  TouchAnalogueStick& stick() { return *handler->getStick(); }
  TouchWeaponButton& weapon() { return *handler->getWeaponButton(); }
  TouchBoostButton& boost() { return *handler->getBoostButton(); }
  TouchSteeringButton& left() { return *handler->getLeftButton(); }
  TouchSteeringButton& right() { return *handler->getRightButton(); }

  // Reads the curve from slot 0, the tablet's stick; the phone's has the same points. Tests can
  // thus compare with the stored curve.
  float curveAt(float t) const {
    const GameValueXYCurveData* curve = GameValueXYCurve::getCurve(db->lookup("touch_input.analogue_stick_params_0.input_curve")->value);
    return GameValueXYCurve::evaluate(*curve, t);
  }

  std::map<std::string, int> slots;
  std::map<std::string, uint32_t> masks;
  // Declared before the handler, which is given its address, so it outlives it.
  DeviceInputContext context;
  std::unique_ptr<KtInputDeviceTouchResponder> responder;
  KtTouchDevice device;
  KtTouchReplay touches;
  uint64_t frameNumber = 0;
  std::unique_ptr<TouchControlsHandler> handler;
};
