// Special events: single races on a chosen track in the race mode "Race", held in the profile's
// list of generated events. How many the player may hold (the special-event allowance), when a
// new one is due (a timer, shorter for VIP players) and which licence class and track it takes:
// the classes with the fewest events and the tracks never raced or not yet completed first.
#pragma once

#include "ui/common/ui_featured_events.h"

#include <cstdint>

class KtRandom;
class Player;
struct GameValueEntry;

class EventGenerationTable : public UiFeaturedEvents {
public:
  static constexpr int32_t kBoughtClass = 7;
  static constexpr uint32_t kClasses = 8;
  static constexpr uint32_t kMaxTrackCandidates = 10;

  EventGenerationTable();
  ~EventGenerationTable();
  EventGenerationTable(const EventGenerationTable&) = delete;
  EventGenerationTable& operator=(const EventGenerationTable&) = delete;
  static EventGenerationTable* get();

  void load(KtRandom* generator);
  // Seconds: the VIP timer for a VIP profile; 0 when missing.
  int32_t getTimer(const Player& player) const;
  int32_t getTimeLeft(Player& player) override;
  void expireTimer(Player& player);
  int32_t stopTimerIfNoFreeTrack(Player& player);
  // Fills the free slots the elapsed periods allow (all of them with the clock stopped); the
  // outputs receive the last event generated. The number of events generated.
  uint32_t refreshSpecialEvents(Player& player, int32_t* outClass, int32_t* outTrack, int32_t* outRaceMode, bool force) override;
  int32_t generateEvent(Player& player, int32_t* outClass, int32_t* outTrack, int32_t* outRaceMode);
  // A track's score over the valid race modes, 1.0 for a top result in each.
  float getTrackCompletion(const Player& player, int32_t track) const;
  // The mean completion of the valid licensed tracks of a licence group (group 1 takes licence
  // 0 too); 0 for a group without tracks.
  float getAverageCompletion(const Player& player, int32_t group) const;
  // The stars won and to win on the valid tracks of a licence group, three per valid race mode of
  // each; the bought tracks form the group past the licence cap.
  void getStarTotals(const Player& player, int32_t group, uint32_t& earned, uint32_t& possible) const;

  KtRandom* random = nullptr;
  int32_t (*clock)() = nullptr;  // null: the UI's current time
  const GameValueEntry* specialEventTimer = nullptr;
  const GameValueEntry* specialEventTimerVip = nullptr;

private:
  // A track's licence class (7 bought) and whether it is valid; false for a row outside the table.
  struct TrackInfo {
    bool valid = false, bought = false;
    int32_t licenceClass = 0;
  };
  TrackInfo trackInfo(int32_t track) const;
  // The track's score over the valid race modes (3 a first place each) and the number of those modes.
  uint32_t trackScore(const Player& player, int32_t track, uint32_t& modes) const;
  bool inGroup(const TrackInfo& info, int32_t group) const {
    return info.licenceClass == group || (group == 1 && info.licenceClass == 0);
  }
  bool isOpen(const Player& player, const TrackInfo& info, int32_t track, uint32_t licence) const;
  uint32_t countAvailable(const Player& player) const;
  bool classDone(const Player& player, int32_t c) const;
  int32_t trackCount() const;
  int32_t now() const;
};
