// The game system that owns the race's moving objects: it registers their component factories,
// lists the live movers, nodes, fountains and lily pads, joins each mover to its nodes by name,
// advances them all by race time each frame, and carries the movers' network messages.
#pragma once

#include "base/containers/kt_vector.h"
#include "camera_audio/world_animation/mover_factories.h"
#include "game_subsystem.h"

#include <cstdint>

namespace game {
class MoverAnimationSync;
} // namespace game
class FountainComponent;
class KtAnimModule;
class TravellatorZoneComponent;
class Kart;
class KtIAllocPool;
class LillypadComponent;
class MoverBaseClass;
class MoverNodeComponent;
class NetworkMessageRouter;
class RaceManagerSystem;
struct GameValueEntry;
struct MoverNetMessage;
struct NetworkMessage;

class MoverManagerSystem : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  // GameModule's maker for "MoverManagerSystem".
  static GameSubsystem* make(KtIAllocPool* heap);
  // pool holds the lists and, through the factories, the components (the default heap when null).
  explicit MoverManagerSystem(KtIAllocPool* pool = nullptr);
  ~MoverManagerSystem() override;

  // Takes the pools and the race manager, and listens for messages 98 to 103.
  [[nodiscard]] KtErrorCode initialise() override;
  // Registers the component factories with the game-object builder's definitions.
  [[nodiscard]] KtErrorCode postInitialise() override;
  // Looks up the ghost times.
  void activate() override;
  // Nodes resolved, then (past eRaceIdle, once every mover has its nodes) movers advance and
  // their contacts are kept; fountains and lily pads step; bounds always.
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  // Registration by the components; removing one that is absent reports 2.
  KtErrorCode addMover(MoverBaseClass* mover);
  KtErrorCode removeMover(MoverBaseClass* mover);
  KtErrorCode addNode(MoverNodeComponent* node);
  KtErrorCode removeNode(MoverNodeComponent* node);
  KtErrorCode addFountain(FountainComponent* fountain);
  KtErrorCode removeFountain(FountainComponent* fountain);
  KtErrorCode addLilyPad(LillypadComponent* pad);
  KtErrorCode removeLilyPad(LillypadComponent* pad);
  KtErrorCode addTravellator(TravellatorZoneComponent* zone);
  KtErrorCode removeTravellator(TravellatorZoneComponent* zone);
  // Gives each mover the nodes its collection names; leaves nodesResolved clear while one is missing.
  void resolveNodes();

  // By the djb2 hash of the instance name: the first mover of that name only.
  MoverBaseClass* findMover(uint32_t hash) const;
  void startMover(uint32_t hash, float t);
  void disableMover(uint32_t hash);
  void stopMover(uint32_t hash);
  void pauseMover(uint32_t hash);
  void continueMover(uint32_t hash, float t);
  int32_t collideMover(uint32_t hash, Kart* kart);
  // The race restarts: every mover in list order.
  void restartAll();

  // Messages 98 to 102 to every peer and this device.
  void sendStart(const char* name, float t);
  void sendDisable(const char* name);
  void sendStop(const char* name);
  void sendPause(const char* name);
  void sendContinue(const char* name, float t);
  // A new kart contact: a client tells the host; the host (or a lone device) decides and relays.
  void reportContact(const char* name, Kart* kart);

  [[nodiscard]] KtErrorCode registerHandlers(NetworkMessageRouter& router);
  void unregisterHandlers(NetworkMessageRouter& router);
  // A received message 98 to 103; one that does not read, or that only the host may send and
  // another peer sent, is dropped with a log line.
  void onMessage(const NetworkMessage& message);

  // The race time the movers run by (the race flow's, unless a test set one).
  float raceTime() const;
  void setRaceTime(float t) { m_raceTimeOverride = t; }
  int32_t raceFlowState() const;
  float ghostTime() const;
  float ghostFlashTime() const;
  // Tests: the two ghost times in place of the game values.
  void setGhostTimes(float ghost, float flash) { m_ghostOverride[0] = ghost, m_ghostOverride[1] = flash; }

  const KtVector<MoverBaseClass*>& getMovers() const { return m_movers; }
  const KtVector<MoverNodeComponent*>& getPendingNodes() const { return m_pendingNodes; }
  MoverFactories& factories() { return m_factories; }
  const KtVector<TravellatorZoneComponent*>& getTravellators() const { return m_travellators; }

  RaceManagerSystem* raceManager = nullptr;
  // Where multi-clip movers switch in step across devices: the visual scripting system's, found
  // at post-initialise; null switches at once.
  game::MoverAnimationSync* animationSync = nullptr;
  KtAnimModule* animModule = nullptr;  // the clip movers' players run under it
  uint8_t nodesResolved = 1;

private:
  void send(const MoverNetMessage& message);
  void apply(const MoverNetMessage& message, const NetworkMessage& received);
  KtErrorCode registerFactories();
  void unregisterFactories();

  KtIAllocPool* m_systemPool;
  KtIAllocPool* m_raceObjectsPool;
  KtVector<MoverBaseClass*> m_movers;
  KtVector<MoverNodeComponent*> m_allNodes;
  KtVector<MoverNodeComponent*> m_pendingNodes;
  KtVector<FountainComponent*> m_fountains;
  KtVector<LillypadComponent*> m_lilyPads;
  KtVector<TravellatorZoneComponent*> m_travellators;
  MoverFactories m_factories;
  const GameValueEntry* m_ghostTime = nullptr;
  const GameValueEntry* m_ghostFlashTime = nullptr;
  NetworkMessageRouter* m_router = nullptr;
  float m_raceTimeOverride = -1.0f;
  float m_ghostOverride[2] = {-1.0f, -1.0f};
  bool m_factoriesRegistered = false;
  bool m_unresolvedLogged = false;
};
