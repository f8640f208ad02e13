// The kart log (kova --kart-log): each race frame's kart states as a CSV line a kart, the frame's
// events after them, and the race's results once it is over, whichever race the karts run.
#pragma once

#include "framework/message_system.h"
#include "kart/kart_sample_grid.h"

#include <cstdint>
#include <cstdio>

class KartSystem;
class RaceManager;

class KartRaceLog {
public:
  static constexpr int32_t kMaxKarts = KartSampleGrid::kMaxKarts;

  // The file every race of the process logs to (the program's option); empty turns the log off.
  static void setPath(const char* path);
  static bool isAsked();

  KartRaceLog() = default;
  ~KartRaceLog();
  KartRaceLog(const KartRaceLog&) = delete;
  KartRaceLog& operator=(const KartRaceLog&) = delete;

  // Opens the file asked for with its header and hears the karts' contacts; false (logged) when
  // none was asked for or it cannot be written. Once open it stays so: a later race goes on in it.
  bool open();
  void close();
  bool isOpen() const { return m_file != nullptr; }
  // A race's karts as they start: their placements so far are no events, their damage and wet
  // roads start from none.
  void beginRace(const KartSystem& system, int32_t karts);
  // The green light at time (the log's own clock).
  void green(float time);
  // The frame's line of each of the first karts, then their events. raceTime is the session's.
  void writeFrame(const KartSystem& system, int32_t karts, float time, double raceTime);
  // The race manager's results, finishers by time then the estimated ones; laps[kart] done.
  void writeResults(const RaceManager& manager, const int32_t* laps);
  // For the lines a race writes itself (a race without the race manager's results).
  FILE* file() const { return m_file; }

private:
  void subscribe(bool on);
  void onKartContact(MessageRecord* record);
  void onWallContact(MessageRecord* record);
  void onJostle(MessageRecord* record);
  void writeEvents(const KartSystem& system, int32_t karts, float time);

  FILE* m_file = nullptr;
  static constexpr uint8_t kKartContact = 1, kWallContact = 2, kJostle = 4;
  uint8_t m_events[kMaxKarts] = {};
  int32_t m_contactWith[kMaxKarts] = {};
  int32_t m_jostledWith[kMaxKarts] = {};
  float m_wallIntensity[kMaxKarts] = {};
  int32_t m_jumpPhase[kMaxKarts] = {};  // 0 none, 1 on the path, 2 handed back
  float m_damage[kMaxKarts] = {};       // the damage ratio last logged
  uint32_t m_placements[kMaxKarts] = {};  // the kart's placements last logged
  uint8_t m_wetLogged[kMaxKarts] = {};
  MessageDelegate m_kartContact{MessageDelegate::Callback::fromMember(this, &KartRaceLog::onKartContact)};
  MessageDelegate m_wallContact{MessageDelegate::Callback::fromMember(this, &KartRaceLog::onWallContact)};
  MessageDelegate m_jostle{MessageDelegate::Callback::fromMember(this, &KartRaceLog::onJostle)};
};
