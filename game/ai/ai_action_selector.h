// The driver's per-frame decisions: what it is doing (start, race line, shortcut, pit lane,
// reversing out of a jam, giving up, recovering), which line and at what speed, and, before
// that, whether the boost window is open, what to do with the held power-up and when to let
// the drift boost go. The executor carries the decisions out from the driver's selection.
#pragma once

#include "ai/ai_action_selection.h"
#include "ai/ai_input_controllers.h"
#include "ai/ai_race_view.h"

#include <cstdint>

class AIDriver;
struct AINearbySpline;
class AISplineSet;
class Spline;
class TrackSpaceVolume;

// The driver's view of the AI spline set: its racing lines and the lines of the routes.
class AIDriverLines {
public:
  explicit AIDriverLines(AIDriver* owner = nullptr) : driver(owner) {}
  void prepareForRace();
  // Racing line i; the track's own line stands in for line 0 when the set has no racing lines.
  Spline* getRacingLine(uint32_t i) const;
  bool isRacingLine(const Spline* line) const;
  // The first shortcut (pit-lane) line that belongs to the route of routeVolume; null when none.
  Spline* findShortcutLine(const TrackSpaceVolume* routeVolume) const;
  Spline* findPitLaneLine(const TrackSpaceVolume* routeVolume) const;
  // For each route node holding point: a pit lane's or shortcut's line, or on the main route the
  // last racing line searched; the nearest points nearer than maxDistanceSquared, at most
  // maxCount written. Returns the number written.
  uint32_t findNearbyLinePoints(const KtVector4& point, float maxDistanceSquared, AINearbySpline* out, uint32_t maxCount) const;

  AIDriver* driver;
  AISplineSet* splineSet = nullptr;
};

class AIActionSelector {
public:
  static constexpr float kProgressStep = 0.5f;
  static constexpr float kOriginJump = 50.0f;  // a drop of the progress distance past this restarts it
  static constexpr double kReverseAfter = 3.0, kSuspicionTime = 2.0, kReverseFor = 3.0, kGiveUpAfter = 10.0;
  static constexpr float kReverseSpeed = 10.0f;
  static constexpr float kNoLineDistanceSquared = 10000.0f;
  static constexpr float kRecoverThreshold = 0.25f, kRecoverStuckGate = 5.0f;
  static constexpr float kLineEnd = 8.0f;
  static constexpr float kStartPathLength = 100.0f, kStartPathJitter = 15.0f;
  static constexpr float kStartAlignment = 0.90630776f;  // cos 25 degrees
  static constexpr float kFollowBehind = -10.0f, kFollowAhead = 250.0f;
  static constexpr float kShortcutWindow = 0.5f, kContainsVipChance = 0.7f;
  static constexpr float kPitDamageFloor = 0.1f, kPitHighDamage = 0.7f;
  static constexpr int32_t kPitPositionLimit = 4;
  static constexpr uint32_t kStartPathNodes = 5;
  // The power-up decisions' geometry.
  static constexpr float kAimRange = 80.0f, kAimConeWide = 0.785398f, kAimConeNarrow = 0.261799f;
  static constexpr float kLeadMin = 8.0f, kLeadMax = 200.0f, kLagMax = -8.0f;
  static constexpr float kBounceReach = 10.0f, kBounceConeMin = 2.0943949f, kBounceConeMax = 6.2831855f;
  static constexpr float kBubbleForwardChance = 0.25f;
  // A uniform float in [min, max) (the game's generator by default).
  using Draw = float (*)(float min, float max);

  explicit AIActionSelector(AIDriver* owner = nullptr);

  void prepareForRace();
  // The frame's decisions, written into the driver's selection.
  void update(double dt);
  void refreshBaseSpeed();
  // The driver takes the kart: on the grid it leaves along the start path, else it races.
  void activate();
  // The kart was moved (respawn, teleport).
  void reset();
  void routeSwitched(int32_t kind);
  // Back to the constructed state.
  void clear();

  int32_t getAction() const;
  // The index of the kart followed in action 9 (the AI names karts by index); -1 none.
  int32_t getFollowTarget() const;
  Spline* getLine() const;
  float getTargetSpeed() const;
  int32_t getPowerupDecision() const;
  uint8_t getReleaseBoost() const;
  int32_t getStartChoice() const;
  bool isDriving() const;

  // The steps of update, open to the tests that check them one by one.
  void updateBoostWindow();
  void decidePowerup();
  void decideDriftBoost();
  void decideAction();
  // Whether the route of node may be taken as a shortcut with rating x.
  bool isShortcutEligible(const AIRouteInfo& route, float rating, bool replanMode, bool recovery);
  bool decidePit() const;
  void setDraw(Draw draw) { m_draw = draw; }

  AIDriver* driver;
  AIDriverLines lines;
  Spline* startLine = nullptr;
  float lastProgress = 0.0f;
  float baseSpeed = 0.0f;
  double reverseTime = 0.0, stuckTime = 0.0, noProgressTime = 0.0;
  int32_t driftBoostLevel = 0;  // 0 keep charging, 1 release in panic, 2 charging, 3 satisfied
  uint8_t replan = 0;
  AIWeightedChoice startChoice;
  AIWeightedChoice startHold;
  KtVector3 startEnd, startOrigin, startDirection;
  uint8_t routeKind = 0;
  uint8_t boostAllowed = 0;
  double boostMark = 0.0;
  double clock = 0.0;  // seconds the driver has driven; the boost window's race time

private:
  AIActionSelection& sel() const;
  AIRaceView* view() const;
  float tuning(AITuning key) const;
  bool kartState(AIKartState& out) const;
  bool isMoving() const;
  // Stuck handling: true when the frame's decision is made (reversing or giving up).
  bool handleStuck(double dt);
  void rollStartChoices();
  bool startPathClear() const;
  void keepStart();
  void keepRouteLine(int32_t kind);
  void returnToRacingLine();
  void replanLine();
  bool replanShortcut(const AIRouteInfo& route, Spline*& line, int32_t& action);
  // The perception's shortcut (or pit-lane) candidates: the first one taken moves the kart onto it.
  void scanBranches(bool shortcuts);
  void packSpeed();
  void applyOverrides();
  // Power-up decisions (ai_powerup_decisions.cpp).
  void decideTargeted(int32_t kind, bool readyLong);
  void decideDefensive(int32_t kind);
  int32_t aimedShot(bool readyLong);
  int32_t homingShot(bool readyLong);
  int32_t boostUse() const;
  int32_t bounceUse(bool readyLong);
  int32_t discardOrFire(bool backwardsOnly);
  bool targetInCone(int32_t target, float range, float halfAngle) const;
  bool nearbyWithin(uint32_t categories, float range) const;
  float draw() const { return m_draw(0.0f, 1.0f); }

  Draw m_draw;
};
