// The moving layer of the main-menu background: up to 25 balloons rising from the bottom of the
// screen, 20 confetti pieces falling from the top and 12 burst pieces flying out of a popped
// balloon, all blown by one random wind and leaning with the device tilt so that they keep to
// the real vertical. Fixed arrays, placed through pre-bound controls: nothing is allocated or
// looked up by name while it runs.
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"

#include <cstdint>

class KtRandom;
class UiControl;
struct GameValueEntry;
struct UiTouch;

class alignas(16) MainMenuBalloons {
public:
  static constexpr int32_t kBalloons = 25;
  static constexpr int32_t kConfetti = 20;
  static constexpr int32_t kBursts = 12;
  // Where each kind's controls start in the overlay's table.
  static constexpr int32_t kBalloonControls = 8;
  static constexpr int32_t kExpansionControls = 33;
  static constexpr int32_t kBalloonImageControls = 58;
  static constexpr int32_t kConfettiControls = 83;
  static constexpr int32_t kBurstControls = 103;
  static constexpr int32_t kControls = 115;
  static constexpr float kPi = 3.1415927f;

  struct alignas(16) Piece {
    KtVector4 position;
    KtVector4 velocity;  // the wind's part of the motion
    float mass = 0.0f;
    float angle = 0.0f;  // radians
    float angularVelocity = 0.0f;
    uint8_t active = 0;
  };
  struct alignas(16) Balloon : Piece {
    int32_t variant = 0;  // its image, 0-3
    float popScale = 1.0f;
    float popTimer = 0.0f;
    uint8_t popped = 0;
  };
  struct alignas(16) Burst : Piece {
    float age = 0.0f;
    float scale = 0.0f;
  };
  // The screen in UI units, from the display's aspect ratio.
  struct Box {
    float top = 0.0f, bottom = 0.0f, left = 0.0f, right = 0.0f;
  };
  // The images by variant, in the main-menu image category.
  static const char* const kBalloonImages[4];

  // The tweakables, looked up once.
  void loadTweakables();
  // Deactivation: no wind, every piece gone, both spawn timers 0.
  void clear();
  // One frame: wind, tilt, balloons, confetti and bursts, each moved, spawned and drawn through
  // controls (the overlay's 115, any of them null; null for none). tilt is the device's tilt in
  // radians, orientation the device's orientation code.
  void update(float dt, float tilt, int32_t orientation, KtRandom& random, UiControl* const* controls);
  // A touch of gesture kind 1, 2 or 3 on a balloon: the nearest balloon hit bursts into four
  // pieces, and kinds 2 and 3 pop it with the cue. Other kinds do nothing.
  void touch(const UiTouch& touch, KtRandom& random, UiControl* const* controls);

  static Box boxForAspect(float aspect);
  // T x R(-angle about z) x S(scale), the placement of a piece.
  static void placement(KtMatrix4& out, const KtVector4& position, float angle, float scale);

  float getWind() const { return m_wind; }
  float getFollowedTilt() const { return m_tilt; }
  const KtVector4& getUp() const { return m_up; }
  int32_t getOrientation() const { return m_orientation; }
  int32_t getPreviousOrientation() const { return m_previousOrientation; }
  const Box& getBox() const { return m_box; }
  float getBalloonSpawnTimer() const { return m_balloonTimer; }
  float getConfettiSpawnTimer() const { return m_confettiTimer; }
  Balloon& balloon(int32_t i) { return m_balloons[i]; }
  Piece& confetti(int32_t i) { return m_confetti[i]; }
  Burst& burst(int32_t i) { return m_bursts[i]; }
  // Test set-ups: the wind as it stands.
  void setWind(float wind) { m_wind = wind; }

private:
  enum Value : int32_t {
    kWindChangeDeviation, kMaxWind, kMaxTiltAngle, kUpwardsVelocity, kMinBalloonMass, kMaxBalloonMass,
    kMinBalloonSpawnTime, kMaxBalloonSpawnTime, kBottomMargin, kTopMargin, kBalloonMargin, kBalloonMinDepth,
    kBalloonMaxDepth, kBalloonScaleAtMaxX, kMaxBalloonAngle, kBalloonAngularFactor, kPopTime, kDownwardsVelocity,
    kMinConfettiMass, kMaxConfettiMass, kMinConfettiSpawnTime, kMaxConfettiSpawnTime, kVerticalMargin,
    kConfettiMargin, kConfettiMinDepth, kConfettiMaxDepth, kConfettiAngularFactor, kConfettiScaleAtMaxX,
    kBurstLifetime, kBurstAlphaOffTime, kBurstOutVelocity, kBurstSpawnOffset, kBurstOutAngularVelocity,
    kMinBurstMass, kMaxBurstMass, kValues
  };
  float value(Value v) const;
  void followTilt(float tilt, int32_t orientation);
  void updateBalloons(float dt, KtRandom& random);
  void drawBalloons(UiControl* const* controls) const;
  // Moves, spins and wraps a confetti or burst piece; false once it has left the box.
  bool moveConfetti(Piece& piece, float dt) const;
  void updateConfetti(float dt, KtRandom& random);
  void updateBursts(float dt);
  void drawConfettiAndBursts(UiControl* const* controls) const;
  // The size of a piece at x, growing from 1 at the widened box's left edge to scaleAtMaxX at its right.
  float sizeAt(float x, float margin, float scaleAtMaxX) const;
  void chooseBurstSlots(int32_t (&slots)[4], KtRandom& random) const;

  Balloon m_balloons[kBalloons];
  Piece m_confetti[kConfetti];
  Burst m_bursts[kBursts];
  KtVector4 m_up{0.0f, 1.0f, 0.0f, 0.0f};
  const GameValueEntry* m_values[kValues] = {};
  Box m_box;
  float m_wind = 0.0f;
  float m_tilt = 0.0f;  // the followed tilt, radians
  float m_balloonTimer = 0.0f;
  float m_confettiTimer = 0.0f;
  int32_t m_orientation = 0;
  int32_t m_previousOrientation = 0;
};
