// The environment's test fixture: an environment system over a track-space system, with a
// recording "player1" scope, a UI state, a hand-driven real-time clock and test game values.
#pragma once

#include "database/driver_database_entries.h"
#include "game_services.h"
#include "game_stand_in_systems.h"
#include "gamevalues/game_value_collection.h"
#include "rendering_game_values.h"
#include "track/environment/environment_parameter_scope.h"
#include "track/environment/environment_system.h"
#include "track_space_fixture.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace track_test {

// Keeps the last value written to each parameter, by name; knows every environment parameter
// unless told to leave some out.
class RecordingScope : public EnvironmentParameterScope {
public:
  // A parameter's handle is its position in names. Leaving one out shifts those after it: without
  // "p_fogRangesLow", "p_fogRangesHigh" gets handle 4 instead of 5.
  explicit RecordingScope(const char* name = "player1", std::vector<std::string> missing = {}) : m_name(name) {
    static const char* const kNames[] = {
        "p_lightShadowColour", "p_lightMidColour", "p_lightColour", "p_lightIndirectColour", "p_fogRangesLow",
        "p_fogRangesHigh", "p_fogColourCenter", "p_fogColourSun", "p_fogColourOppSun", "p_fogRangesSimple",
        "p_fogColourSimple", "p_waterColour1", "p_waterColour2", "p_reflColour1", "p_reflColour2", "p_reflColour3",
        "glare1_thresholds", "combine_blurScales", "avgCrt_blendSpeed", "bloomCrt_blendSpeed", "avgLum0_thresholdRamp",
        "final_motion_mirrorMode", "final_motion_luminanceParams", "final_motion_vignAperture", "final_motion_vignColour",
        "final_motion_HDROn", "final_motion_warpEffect", "final_motion_rippleEffect", "final_motion_rippleEffect2",
        "final_motion_radialAperture", "radial_blur_radiusScale", "radial_blur2_radiusScale",
        "final_motion_radialIntensity", "colourGradingSt_stripsControl", "colourGradingSt_colourControl",
        "colourGradingSt_forceNeutral", "colourGradingSt_colourtex", "p_playerIDAsFlag", "p_playerIDAsCount",
        "p_ColourFree", "p_ColourOwned", "p_ColourDisowned", "p_feSunlight", "p_feSunColourScale", "p_feAmbient",
        "p_projLight0", "p_projLight1", "p_projLight2", "p_projLight3"};
    for (const char* name : kNames) {
      bool leftOut = false;
      // Compares the text exactly, so a name in missing with other capitals leaves nothing out.
      for (const std::string& m : missing) leftOut = leftOut || m == name;
      if (!leftOut) names.push_back(name);
    }
  }
  const char* getName() const override { return m_name; }
  // Handles stay valid only while names keeps its order, because the setters turn them back into
  // names by position.
  uint16_t findParameter(const char* name) const override {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return static_cast<uint16_t>(i);
    return kNone;
  }
  // A handle past the end of names makes at() throw instead of recording under a wrong name.
  void setVector(uint16_t handle, const float value[4]) override {
    values[names.at(handle)] = {value[0], value[1], value[2], value[3]};
    // Counts every vector write, including one that repeats the old value; texture writes are not
    // counted.
    ++writes;
  }
  void setTexture(uint16_t handle, const KtRnBinding* texture) override { textures[names.at(handle)] = texture; }

  bool has(const std::string& name) const { return values.count(name) != 0; }
  // A parameter that was never written fails the test but still returns a vector, so the remaining
  // checks run.
  KtVector4 at(const std::string& name) const {
    auto found = values.find(name);
    EXPECT_TRUE(found != values.end()) << name << " never written";
    return found != values.end() ? found->second : KtVector4{};
  }

  std::vector<std::string> names;
  std::map<std::string, KtVector4> values;
  std::map<std::string, const KtRnBinding*> textures;
  int writes = 0;

private:
  // Only the pointer is kept, so the text must outlive the scope; a string literal does.
  const char* m_name;
};

// The tolerance is absolute for each component: with the default, 0.50005 passes for 0.5 and
// 0.5002 does not.
inline void expectVector(const KtVector4& v, float x, float y, float z, float w, float tolerance = 1e-4f) {
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
  EXPECT_NEAR(v.z, z, tolerance);
  EXPECT_NEAR(v.w, w, tolerance);
}

class EnvironmentFixture : public TrackSpaceFixture {
protected:
  // Static because the environment takes a plain function as its clock, which cannot reach a
  // fixture object. It is shared between tests, so SetUp sets it back to 100.
  static inline double s_now = 0.0;
  static double clock() { return s_now; }

  void SetUp() override {
    TrackSpaceFixture::SetUp();
    s_now = 100.0;
    // The flow is one instance for the process, so the phase is set anew for each test.
    UiFlow::instance().phase = 3;
    environment.setTrackSpaces(&system);
    environment.setUi(&ui);
    environment.setRealTimeSource(&clock);
    environment.setParameterScope(&scope);
  }
  void TearDown() override {
    (void)environment.shutdown();
    // The environment has been shut down by now, while the track spaces it points to still exist.
    // The database goes last because the track-space system was given its plain pointer.
    TrackSpaceFixture::TearDown();
    db.reset();
  }
  // Publishes the values and activates the environment on them.
  void activate() {
    // Values set after this call reach the environment only through another activate(), which
    // publishes a new database and replaces the old one.
    db = values.publish();
    system.setGameValues(db.get());
    environment.activate();
  }
  // n frames of dt, the clock advancing with them.
  void frames(int n, float dt) {
    for (int i = 0; i < n; ++i) {
      // The clock moves before the update, so from 100 s frames(2, 0.5f) updates at 100.5 and
      // 101.0. A failed update ends this loop but not the calling test.
      s_now += dt;
      ASSERT_EQ(environment.update(dt), 0);
    }
  }

  RenderingGameValues values;
  std::unique_ptr<GameValueDatabase> db;
  GameSubsystem ui;
  RecordingScope scope;
  EnvironmentSystem environment;
};

} // namespace track_test
