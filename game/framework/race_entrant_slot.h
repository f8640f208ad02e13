// One racer of the current race as the framework knows it (the roster's record).
#pragma once

#include <cstdint>
#include <memory>

class Entrant;
class KtIAllocPool;
class Player;

// One racer of the current race as the framework knows it: its ids, viewport bits, player and
// the rows a launch gave it. The progression area's Entrant extends it; the roster holds the
// records the entrants system makes through the maker the program installs.
struct RaceEntrantSlot {
  static constexpr uint32_t kNoRow = 0xFFFF;
  RaceEntrantSlot() = default;
  RaceEntrantSlot(uint32_t entrantId, uint32_t viewports, bool computer) : id(entrantId), viewportMask(viewports), aiDriven(computer) {}
  virtual ~RaceEntrantSlot() = default;
  // The full entrant this record is, null for a bare roster record.
  virtual Entrant* asEntrant() { return nullptr; }
  // Before the record leaves the roster: its kart, group and player let it go.
  virtual void unlinkAll();
  // "RACE_FLOW_UNINITIALISE": what the record keeps for one race only is cleared.
  virtual void onRaceUninitialise() {}
  // Whether this device simulates the racer (in a network race its set-up entry's peer is this
  // device); the entrant's currencies follow.
  virtual void setLocallyControlled(bool local) { locallyControlled = local; }

  uint32_t id = 0;            // the set-up entry's slot in a network race, else the roster slot
  uint32_t viewportMask = 0;  // bit v: shown in viewport v
  bool aiDriven = false;
  int32_t slotIndex = 0;     // 0-11, the place on the roster
  Player* player = nullptr;  // null for a computer driver
  uint32_t driverRow = kNoRow;  // DriverInfo row
  uint32_t driverLiveryRow = kNoRow;
  uint32_t kartLiveryRow = kNoRow;
  int32_t setupValue = 0;
  uint32_t connected = 1;  // a network entrant's presence; 1 for local and AI entrants
  uint32_t raceState = 4;  // 1 racing, 2 racing a time trial (set as the race is entered); 4 made
  uint8_t listed = 0;
  bool locallyControlled = true;  // simulated here; offline every racer is
  uint32_t participation = 0;
  KtIAllocPool* allocator = nullptr;  // the heap the record was made on; null: made with new

  // Frees a record on the heap it was made on (with delete when it has none). A plain
  // std::default_delete converts to it, so records made with make_unique still join the roster.
  struct Release {
    Release() = default;
    template <class U>
    Release(const std::default_delete<U>&) {}  // NOLINT: converting on purpose
    void operator()(RaceEntrantSlot* record) const;
  };
};

// The roster's hold on a record.
using RaceEntrantPtr = std::unique_ptr<RaceEntrantSlot, RaceEntrantSlot::Release>;
