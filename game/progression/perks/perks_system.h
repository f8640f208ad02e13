// The perks' game system: it owns the perk node database (loaded once the boot is over), the
// registry of the race's perk machines and the perk messages' sync, and drives the machines over
// a race: prepared when the race flow initialises or restarts, told the race's events from the
// bus, updated every frame while a race runs and cleared when it is torn down.
#pragma once

#include "framework/game_subsystem.h"
#include "framework/message_system.h"
#include "progression/perks/perk_process_machine_registry.h"

class Entrant;
class KtIAllocPool;
class PerkNetworkSync;
class PerkNodesDatabase;
struct ProfileTables;

class PerksSystem : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr uint32_t kEvents = 13;
  PerksSystem();
  ~PerksSystem() override;
  // The maker the program installs for GameModule's "PerksSystem"; null without memory.
  static GameSubsystem* make(KtIAllocPool* heap);
  // The registry's pool ("PERKS_RUNTIME" of "UPDATE"; the system's heap without one), the
  // sync made from it, the 13 bus events heard.
  [[nodiscard]] KtErrorCode initialise() override;
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;
  // The same with the given pool and messaging (tests): what initialise does past the database.
  [[nodiscard]] KtErrorCode startRuntime(KtIAllocPool* runtimePool, class NetworkMessaging* messaging = nullptr);
  void stopRuntime();
  PerkNodesDatabase* getDatabase() const { return m_database; }
  bool isLoaded() const { return m_loaded; }
  PerkNetworkSync* getNetworkSync() const { return m_sync; }
  // One log line per rarity with its perks, then the assists, jumpsuits and liveries.
  static void logCatalogues();
  // The sample data's perks (1001, 1002, 1003) in slots 0-2 of an entrant that races none, for
  // the command line's race; the number added.
  static uint32_t addSamplePerks(Entrant& entrant);
  // The perk database's ids into the profile tables, so a save read from now on keeps only
  // perks the data describes; the count known. More perks than the table holds: none is known
  // (every id kept, logged), as before the data was in.
  static uint32_t fillKnownPerks(ProfileTables& tables);

  PerkProcessMachineRegistry registry;

private:
  void onInitialise(MessageRecord*);
  void onBegin(MessageRecord*) { raiseOnAll(0, nullptr); }
  void onStart(MessageRecord*) { raiseOnAll(1, nullptr); }
  void onFinished(MessageRecord*);
  void onEliminated(MessageRecord*) { raiseOnAll(3, nullptr); }
  void onRestart(MessageRecord*);
  void onUninitialise(MessageRecord*) { registry.clear(); }
  void onPositionChanged(MessageRecord* record);
  void onLapChanged(MessageRecord* record);
  void onDriverFinished(MessageRecord* record);
  void onBoost(MessageRecord* record);
  void onWetStart(MessageRecord* record) { raiseOnAll(175, entrantOfPayload(record)); }
  void onWetEnd(MessageRecord* record) { raiseOnAll(176, entrantOfPayload(record)); }
  void raiseOnAll(int32_t id, Entrant* other);
  void resetSync();
  // Steps the perk data's load once the boot is over, until it is in.
  [[nodiscard]] KtErrorCode updateLoad();
  // The entrant of the kart a payload names right after its header; null when the payload is
  // too short, the kart is not one of the race's or it has no entrant.
  static Entrant* entrantOfPayload(const MessageRecord* record);

  MessageDelegate m_delegates[kEvents];
  PerkNodesDatabase* m_database = nullptr;
  PerkNetworkSync* m_sync = nullptr;
  KtIAllocPool* m_heap = nullptr;
  KtIAllocPool* m_runtimePool = nullptr;
  bool m_loaded = false;
};
