// The entrants system: the race's roster of at most 12 entrants, one per player (or per network
// set-up entry) and the rest computer drivers, created as an event launches and removed when the
// race ends or the front end is entered. The roster is RaceEntrants, which the framework reads;
// its records are the game's entrants when the program installs their maker.
#pragma once

#include "game_subsystem.h"
#include "message_system.h"

#include <cstdint>
#include <memory>

class KtIAllocPool;

struct RaceEntrantSlot;

class EntrantsSystem : public GameSubsystem {
public:
  static constexpr uint32_t kMaxEntrants = 12;
  EntrantsSystem();
  ~EntrantsSystem() override;
  // The process's entrants system, null when none exists.
  static EntrantsSystem* get();
  // Makes one roster record on heap, aligned to 16 (null when the heap refuses); the program
  // installs the game's; without one the records are bare framework records.
  using RecordMaker = RaceEntrantSlot* (*)(KtIAllocPool* heap);
  static void installRecordMaker(RecordMaker maker);
  // Takes the heap "ENTRANTS" of the memory map "UPDATE" (the default heap, with a log line, in
  // a game whose map lacks it) and listens for the race's end.
  [[nodiscard]] KtErrorCode initialise() override;
  KtErrorCode shutdown() override;
  // "entrant.count_low" .. "entrant.count_veryhigh" for the device's performance tier 0-3 (any
  // other tier reads "entrant.count_high"); 0 when absent.
  int32_t getEntrantCountSetting() const;
  // The program's count for every event of the run (its command line's), in place of the game
  // value; 0 gives the game value back.
  static void askCount(int32_t count);
  // In a network session one entrant per set-up entry (with its player unless an AI slot); else
  // every player, then computer drivers up to min(requestedCount, the settings' count).
  void createEntrants();
  // Appends an entrant made on the heap (setup: the network set-up entry's slot and presence, or
  // none) and posts "ENTRANTADDED"; null with code 28 and a log line when 12 are held, with
  // code 12 when the heap refuses (the roster then unchanged).
  RaceEntrantSlot* addEntrant(class Player* player, int32_t setupSlot = -1, uint32_t presence = 1);
  // From the last to the first: "ENTRANTREMOVED", then off the roster.
  void removeAllEntrants();
  RaceEntrantSlot* getEntrant(uint32_t slot);
  RaceEntrantSlot* findEntrantById(uint32_t id);
  // The entrant's display name: the player's (when preferred), the driver's, else "Entrant".
  static void getName(const RaceEntrantSlot& entrant, char* buffer, uint32_t size, bool preferPlayerName);
  // The same for a player (may be null) and a driver-info row (-1 none).
  static void nameOf(const class Player* player, int32_t driverRow, char* buffer, uint32_t size, bool preferPlayerName);
  // The application states' and race flow's hooks on participation and race state.
  void onEnterFrontend();
  void onLeaveFrontend();
  void onRaceEnter();
  void setAllEntrantsRaceState1();
  void setAllRaceStates2();

  // The heap entrants are made on (initialise sets it; the default heap until then).
  void setHeap(KtIAllocPool* heap) { m_heap = heap; }
  KtIAllocPool* getHeap() const;

  int32_t requestedCount = 0;

private:
  void onRaceUninitialise(MessageRecord*);
  MessageDelegate m_uninitialise;
  KtIAllocPool* m_heap = nullptr;
};
