// What the AI drivers read of the race they drive in: the karts by index, their entrants and
// progress, and the race's settings. The kart area implements it and hands it to the AI manager,
// so the drivers never reach into the areas above them.
#pragma once

#include "ai/ai_tuning.h"
#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector3.h"

#include <cstdint>

class AIHintSet;
class Spline;
class TrackSpaceVolume;
struct AIWorldKartSlot;

// One kart as the drivers see it in a frame.
struct AIKartState {
  bool hasEntrant = false;
  bool controlledByPlayer = false;  // the entrant has a player
  bool remotePlayer = false;        // that player races on another device
  bool aiFlag = false;              // the kart's copy of its entrant's computer-driver flag
  uint32_t entrantId = 0;
  int32_t team = 0;  // 0: in no team
  bool hasProgress = false;
  bool finished = false;
  float raceDistance = 0.0f;
  bool inPits = false;  // repairing in the pit lane
  bool outOfRace = false;
  bool disabled = false;
  bool aiHandicap = false;  // the race modifiers' handicap
  bool hasPowerupHolder = false;
  int32_t heldPowerup = 19;  // PowerupKind; 19 none
  bool continuation = false;  // the holder keeps its kind for another use
  bool powerupReady = false;  // the holder's kind is held and ready to use
  uint64_t perkFlags = 0;     // bit 3: homing shots backwards; bit 4: energy shots without aim
  bool tailwindOpen = false;     // its Tailwind is running
  bool trapped = false;          // held in a trap bubble
  bool useWhileTrapped = false;  // its power-up may be used from inside the bubble
  float damageRatio = 0.0f;      // damage over capacity
  int32_t lap = 0;               // laps done; 0 on the grid and through the first lap
  float driftCharge = 0.0f;      // the drift boost's charge
  int32_t driftLevel = 0;        // the charge's level, 1 to 3 (0 none)
  bool boostLocked = false;
  bool inZone = false;           // the progress's zone flag
  int32_t tutorialStage = 0;     // the first-event tutorial's stage counter
  bool hasTank = false;          // the race burns fuel
  float fuel = 0.0f;             // the tank's fill level, 0 to 1
};

// The route a track node belongs to: its kind (0 main, 1 pit lane, 2 shortcut; -1 none), its
// flags and the AI line made for it.
struct AIRouteInfo {
  int32_t kind = -1;
  uint8_t main = 0, boost = 0, boost2 = 0, vip = 0, containsVip = 0, aiRecovery = 0;
  Spline* line = nullptr;
};

// What the level allocation reads of the race's entrants and the event; entrants in entrant order.
struct AILevelInputs {
  struct Racer {
    int32_t kartIndex = -1;  // -1: the entrant has no kart
    uint32_t entrantId = 0;
    bool player = false;
    bool takesCurrencies = false;
  };
  static constexpr int32_t kMaxRacers = 12;
  Racer racers[kMaxRacers];
  int32_t racerCount = 0;
  uint32_t players[kMaxRacers] = {};  // the players' entrant ids in the player iterator's order
  int32_t playerCount = 0;
  bool networkSession = false;
  int32_t agreedDifficulty = 1;  // 0 easy, 1 medium, 2 hard
  int32_t levels[2] = {};        // the event's two levels: the player's, then the event's
  int32_t raceMode = 13;         // 13: no race manager
};

// A kart's pose and the flags the driving routines read, for one frame.
struct AIKartPose {
  KtMatrix4 world;          // the body's transform
  KtVector3 velocity;
  float speed = 0.0f;       // along its heading
  float offTrack = 0.0f;      // 0 on the road, up to 1 off it
  TrackSpaceVolume* node = nullptr;  // the track node under the kart
  bool hasRoute = false;
  bool wet = false;
  bool tailwindZone = false;
  bool boostActive = false;
  bool hitReaction = false;
  bool inAir = false;
  bool teleporting = false;
  bool onStartGrid = false;   // held in its start sequence
  float startClock = -1.0f;   // seconds since the go; negative before it
  int32_t racePosition = 0;   // 0 for the leader
  int32_t entrantCount = 0;
  int32_t currency = 0;       // its race currency of kind 3
};

// What avoidance reads of another kart: a few fields of its pose and state, as the drivers ask
// it of every kart in range each step.
struct AIKartNeighbour {
  KtVector3 velocity;
  bool teleporting = false;
  bool hitReaction = false;
  bool tailwindZone = false;
  bool tailwindOpen = false;  // its Tailwind is running
  int32_t heldPowerup = 19;  // PowerupKind; 19 none
  int32_t team = 0;          // 0: in no team
};

// An object on a track node that a driver may collect or avoid (gates, stars, pick-ups, boost jumps).
struct AITrackObject {
  KtVector3 position;
  int32_t state = 0;
  int32_t kind = 0;      // pick-ups: 0 fuel, 1 and 2 power-ups
  int32_t price = 0;     // purchase gates
  int32_t index = 0;     // gates: their own index
  float reward = 0.0f;   // gates: what passing pays this kart
  bool bonus = false;
  bool active = true;
  const void* source = nullptr;  // what the object stands for, to its source (gates: asked for their reward)
  KtVector3 moved;      // hazards: how far the mover went over its last update (zero: it stands)
  float radius = 0.0f;  // hazards: the radius of the mover's box (0: none known)
};

// What an area above the karts shows the drivers (the weapons' traps and projectiles, the race
// mode's gates): the race view asks each source it was given after its own registries.
class AIObjectSource {
public:
  virtual ~AIObjectSource() = default;
  // The objects of a category (AvoidanceCategory) inside a node, at most max; how many were written.
  virtual uint32_t getTrackObjects(uint32_t category, const TrackSpaceVolume* node, AITrackObject* out, uint32_t max) const {
    return (void)category, (void)node, (void)out, (void)max, 0u;
  }
  // Live projectiles' positions, at most max.
  virtual uint32_t getProjectiles(KtVector3* out, uint32_t max) const { return (void)out, (void)max, 0u; }
  // What passing a gate this source showed pays the kart now; false for another source's gate.
  virtual bool getGateReward(int32_t kartIndex, const AITrackObject& gate, float& out) const {
    return (void)kartIndex, (void)gate, (void)out, false;
  }
  // What the next gated lane asks of the kart; false when this source has no gated lanes.
  virtual bool getGatedLanePrice(int32_t kartIndex, int32_t& out) const { return (void)kartIndex, (void)out, false; }
  // What a pit repair costs; false when this source sells none.
  virtual bool getPitPrice(int32_t& out) const { return (void)out, false; }
};

// A branch leaving a main-route node: the first node of its route, its kind and its AI hints.
struct AIBranch {
  TrackSpaceVolume* node = nullptr;
  int32_t kind = 0;         // 1 pit lane, 2 shortcut
  bool hasUsage = false;    // its "shortcutUsage" hint is set
  float usage = 0.0f;
  bool mainFlag = false;    // its route has the "main" flag
};

// The race as a whole.
struct AIRaceSettings {
  bool timeTrial = false;
  bool teamRace = false;
  uint32_t laps = 0;
  float lapLength = 0.0f;  // track space 0's main route
  bool uiAutomation = false;  // the scripted UI automation drives every kart
};

class AIRaceView {
public:
  virtual ~AIRaceView() = default;
  // False when there is no kart at index (0 to 11); out is then left as it was.
  virtual bool getKartState(int32_t kartIndex, AIKartState& out) const = 0;
  // The kart, its power-up holder and start transform for the AI world's slot; false without a kart.
  virtual bool fillKartSlot(int32_t kartIndex, AIWorldKartSlot& out) const = 0;
  // The AI hints of the volume the kart is in and its route (out is cleared first).
  virtual void getHints(int32_t kartIndex, AIHintSet& out) const = 0;
  // The kart index of a kart or an entrant named in an event's payload; -1 when it is no kart of the race.
  virtual int32_t findKartIndex(const void* kart) const = 0;
  virtual int32_t findEntrantKartIndex(const void* entrant) const = 0;
  // The kart re-applies its class parameters as a driver takes or hands it back.
  virtual void refreshClassParameters(int32_t kartIndex) = 0;
  virtual AIRaceSettings getRaceSettings() const = 0;

  // What driving reads; the defaults answer as a race with nothing in it.
  // False when there is no kart at index; out is then left as it was.
  virtual bool getKartPose(int32_t kartIndex, AIKartPose& out) const { return (void)kartIndex, (void)out, false; }
  // Radians between the kart's heading and its track node's, 0 off the route; apart from the
  // pose, which most readers take for other karts, as it costs two arc tangents.
  virtual float getHeadingError(int32_t kartIndex) const { return (void)kartIndex, 0.0f; }
  // The pose's position alone (world.col[3], w 0), for passes that rule most karts out by where they are.
  virtual bool getKartPosition(int32_t kartIndex, KtVector3& out) const {
    AIKartPose pose;
    if (!getKartPose(kartIndex, pose)) return false;
    out = {pose.world.col[3].x, pose.world.col[3].y, pose.world.col[3].z, 0.0f};
    return true;
  }
  // The neighbour's fields as its pose and state give them; false when there is no kart at index.
  virtual bool getKartNeighbour(int32_t kartIndex, AIKartNeighbour& out) const {
    AIKartPose pose;
    if (!getKartPose(kartIndex, pose)) return false;
    out = AIKartNeighbour{};
    out.velocity = pose.velocity;
    out.teleporting = pose.teleporting;
    out.hitReaction = pose.hitReaction;
    out.tailwindZone = pose.tailwindZone;
    if (AIKartState state; getKartState(kartIndex, state))
      out.heldPowerup = state.heldPowerup, out.team = state.team, out.tailwindOpen = state.tailwindOpen;
    return true;
  }
  // The kart's tuning value (its class blend applied); 0 when absent. Curves are sampled at x.
  virtual float getTuning(int32_t kartIndex, AITuning key) const { return (void)kartIndex, (void)key, 0.0f; }
  virtual float sampleTuning(int32_t kartIndex, AITuning key, float x) const { return (void)kartIndex, (void)key, x; }
  // True when the physics world's ray from one point to the other hits something but the kart.
  virtual bool castRay(int32_t kartIndex, const KtVector3& from, const KtVector3& to) const {
    return (void)kartIndex, (void)from, (void)to, false;
  }
  // The next node of the node's route (null at its end), and a route boundary plane (i 0 or 1) as
  // normal and offset: a point x is outside when n.x - offset is positive.
  virtual TrackSpaceVolume* getNextNode(const TrackSpaceVolume* node) const { return (void)node, nullptr; }
  virtual bool getBoundaryPlane(const TrackSpaceVolume* node, uint32_t i, KtVector3& normal, float& offset) const {
    return (void)node, (void)i, (void)normal, (void)offset, false;
  }
  // The objects of a category (AvoidanceCategory) on a node, at most max; how many were written.
  virtual uint32_t getTrackObjects(uint32_t category, const TrackSpaceVolume* node, AITrackObject* out, uint32_t max) const {
    return (void)category, (void)node, (void)out, (void)max, 0u;
  }
  // The branches leaving a main-route node (none for a node of another route), at most max.
  virtual uint32_t getBranches(const TrackSpaceVolume* node, AIBranch* out, uint32_t max) const {
    return (void)node, (void)out, (void)max, 0u;
  }
  // Live projectiles' positions, at most max.
  virtual uint32_t getProjectiles(KtVector3* out, uint32_t max) const { return (void)out, (void)max, 0u; }
  // What passing the gate pays the kart now (by default the reward it was listed with).
  virtual float getGateReward(int32_t kartIndex, const AITrackObject& gate) const { return (void)kartIndex, gate.reward; }
  // What the next gated lane asks of the kart; 0 on a track without gated lanes.
  virtual int32_t getGatedLanePrice(int32_t kartIndex) const { return (void)kartIndex, 0; }
  // What a pit repair costs; 0 where no pit sells one.
  virtual int32_t getPitPrice() const { return 0; }
  // Kart event 8, the start result (0 started on the go, 1 a boosted start, 2 a late one).
  virtual void sendStartResult(int32_t kartIndex, int32_t result) { (void)kartIndex, (void)result; }
  // The kart put back at transform (its progress asked to when it has a route, else at once).
  virtual void resetKart(int32_t kartIndex, const KtMatrix4& transform) { (void)kartIndex, (void)transform; }
  // The driver's multipliers on the kart's modifier set this frame.
  virtual void applyHandlingModifiers(int32_t kartIndex, float turning, float acceleration, float maxSpeed) {
    (void)kartIndex, (void)turning, (void)acceleration, (void)maxSpeed;
  }

  // What the action selector reads and asks; the defaults answer as a track of one route.
  // The route of a node; false without one.
  virtual bool getRouteInfo(const TrackSpaceVolume* node, AIRouteInfo& out) const { return (void)node, (void)out, false; }
  // The kart's progress moved onto the route of node (null: back to the main route).
  virtual void setKartRoute(int32_t kartIndex, const TrackSpaceVolume* node) { (void)kartIndex, (void)node; }
  // The nearest node of each other route of the node's kind, at most max.
  virtual uint32_t getOtherRoutes(const TrackSpaceVolume* node, int32_t kartIndex, TrackSpaceVolume** out, uint32_t max) const {
    return (void)node, (void)kartIndex, (void)out, (void)max, 0u;
  }
  // The held power-up thrown away (the peal hears of it as of any clearing).
  virtual void clearHeldPowerup(int32_t kartIndex) { (void)kartIndex; }
  // The level allocation's inputs; false when the players or the entrants are missing.
  virtual bool getLevelInputs(AILevelInputs& out) const { return (void)out, false; }
  // A computer entrant's allocation: its skill value, its kart's class blend and, when its
  // record takes currencies, its star start.
  virtual void applyLevel(int32_t kartIndex, float skill, float classBlend, int32_t starStart) {
    (void)kartIndex, (void)skill, (void)classBlend, (void)starStart;
  }
};
