// Carries out the selected action each frame: follows the AI line (steering point, corner speed,
// detours past the attractor and the nearest repeller, the track's edges), or starts, reverses,
// gives up, recovers or follows a kart, and writes the driver's inputs.
#pragma once

#include "ai/ai_input_controllers.h"
#include "ai/spline.h"
#include "ai/spline_segment.h"

#include <cstdint>

class AIDriver;
class AIRaceView;
struct AIActionSelection;
enum class AITuning : uint32_t;

class AIActionExecutor {
public:
  static constexpr float kReverseSteerWindow = 1.0472f;
  static constexpr double kReverseTime = 2.0;
  static constexpr float kReverseBrake = 0.5f;
  static constexpr float kCreepSpeed = 10.0f;
  static constexpr float kLineChangeFactor = 4.0f;
  static constexpr float kRespawnLookAhead = 80.0f;
  static constexpr float kRespawnHeight = 4.0f;
  static constexpr float kDeviationClamp = 16.0f;
  static constexpr float kHeadingSlack = 0.4f;

  explicit AIActionExecutor(AIDriver* owner = nullptr);

  void prepareForRace();
  void update(float dt);
  void activate();
  void reset();
  void clear();

  Spline* getLine() const { return line; }
  const SplinePoint& getKartPoint() const { return kartPoint; }
  const SplinePoint& getSteerPoint() const { return steerPoint; }
  float getSpeedTarget() const { return speedTarget; }
  float getTurnAngle() const { return turnAngle; }
  float getFurtherTurnAngle() const { return furtherTurnAngle; }
  float getSteeringAngle() const { return steeringAngle; }
  const KtVector3& getDodgePoint() const { return dodgePoint; }
  const KtVector3& getTarget() const { return target; }
  float getLateralDeviation() const { return lateralDeviation; }
  float getRepellerOffset() const { return repellerOffset; }
  double getReverseTime() const { return reverseTime; }

  // The line-following steps, open to the tests that check them one by one.
  float computeSteeringDistance() const;
  float computePredictionDistance() const;
  void computeLateralDeviation();
  float cornerSpeed(float angle) const;
  // The weight of the nearer track extent (zero weight - linear modifier x depth inside it).
  static float trackExtentWeight(float inside);

  AIDriver* driver;
  int32_t lastAction = 0;
  Spline* line = nullptr;
  SplinePoint kartPoint;
  SplinePoint steerPoint;
  SplineSegment detour;
  KtVector3 detourPoint, detourTangent, detourBasePoint, detourBaseNormal;
  KtVector3 target;
  KtVector3 dodgePoint;
  double reverseTime = 0.0;
  float speedTarget = 0.0f;
  float predictionDistance = 0.0f, steeringDistance = 0.0f, dodgeDistance = 0.0f;
  float turnAngle = 0.0f, furtherTurnAngle = 0.0f;
  float lateralDeviation = 0.0f;
  float steeringAngle = 0.0f;
  AISpeedController throttleControl;
  AISteerController steerControl;
  float repellerOffset = 0.0f;
  float w1 = 1.0f, w2 = 1.0f, w3 = 0.0f;

private:
  float tuning(AITuning key) const;
  AIRaceView* view() const;
  const AIActionSelection& selection() const;
  void adoptLine(Spline* next);
  void clearLineState();
  void clearInputs();
  void driveTowards(float speed, float dt);
  void start(float dt);
  void reverse(float dt);
  void giveUp();
  void driveToStartTarget(float dt);
  void recover(float dt);
  void followKart(float dt);
  void writeButtons();
  // Line following (ai_line_following.cpp).
  void followLine(float steering, float prediction, float dt);
  void projectKart();
  void updateDodge();
  void chooseRepellerSide();
  void steerToAttractor();
  void computeTurnAngles(float distance);
  float velocityInfluence() const;
  float repellerAngle() const;
  void keepInsideTrack();
  void steerTowards(const KtVector3& point);
  void applyHandlingModifiers();
  void steerInAir(float dt);
};
