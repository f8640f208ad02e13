// Drivers' voice lines: kart event codes become vocal categories, a local driver is held back
// for a few seconds after speaking, computer drivers share a short history (the sound
// reservoir) so the field does not talk over itself, and every line played is appended to
// "vocalisation_log.txt" in the documents folder. It also names the voice banks of each slot.
#pragma once

#include "base/math/kt_vector4.h"
#include "storage/io/kt_async_file_writer.h"

#include <cstdint>

class AudioEventPlayer;
class Entrant;
class GameValueDatabase;
class Kart;
struct AudioSoundObject;

// What the voices read of the race; the audio system answers from the game, tests from a table.
class VocalisationView {
public:
  struct Driver {
    int32_t index = -1;  // the "DriverInfo" row, -1 none
    int32_t type = 0;    // the driver database's type
    bool female = false;
  };
  virtual ~VocalisationView() = default;
  virtual bool raceRunning() const = 0;   // the flow is at or past running
  virtual bool raceFinished() const = 0;  // the flow is finished
  virtual Driver driverOf(const Entrant& entrant) const = 0;
  virtual float distanceSquaredToNearestListener(const KtVector4& position) const = 0;
  virtual float gameTime() const = 0;
  // An integer in [low, high).
  virtual int32_t randomInt(int32_t low, int32_t high) = 0;
};

class Vocalisation {
public:
  static constexpr uint32_t kHistory = 10;
  static constexpr uint32_t kSlots = 12;
  static constexpr uint32_t kRing = 128;
  static constexpr uint32_t kRecordBytes = 32;
  static constexpr int32_t kAgingCategory = 17;
  static constexpr const char* kLogName = "vocalisation_log.txt";
  // Past this size the log is moved to "vocalisation_log.old.txt" and begun again.
  static constexpr uint64_t kLogLimit = 256 * 1024;

  struct HistoryEntry {
    int32_t speaker = -1;
    int32_t category = kAgingCategory;
  };
  struct SlotRecord {
    const char* bank = "";
    const char* aiBank = "";
    uint32_t eventId = 0;
    uint32_t aiEventId = 0;
  };
  struct LogRecord {
    uint32_t voiceEvent = 0;
    uint32_t vocalEvent = 0;
    float time = 0.0f;
  };

  Vocalisation(AudioEventPlayer& player, VocalisationView& view);
  ~Vocalisation();
  Vocalisation(const Vocalisation&) = delete;
  Vocalisation& operator=(const Vocalisation&) = delete;

  // 1 when a line was played.
  int32_t trigger(Kart& kart, uint32_t eventCode);
  // The same for an entrant at position whose voice plays on object (the kart's sound object).
  int32_t speak(Entrant& entrant, const KtVector4& position, AudioSoundObject* object, uint32_t eventCode);
  void update(float dt);
  // Slots for the entrants and the log opened (in folder; the documents folder when null).
  void prepareRace(Entrant* const* entrants, uint32_t count, const char* folder = nullptr);
  void reset();
  const SlotRecord* getSlotRecord(int32_t slot) const;
  void setupDriver(const Entrant& entrant);

  // The category of a kart event code, -1 none; local: the entrant belongs to a local player.
  int32_t categoryOf(uint32_t eventCode, bool local);
  const HistoryEntry& history(uint32_t i) const { return m_history[i]; }
  bool logOpen() const { return m_logOpen; }
  uint32_t waitingRecords() const { return m_written - m_flushed; }
  uint32_t droppedRecords() const { return m_dropped; }
  // Waits for a write in flight (tests and shutdown).
  void settleLog(uint32_t timeoutMs);
  void setEnabled(bool on) { m_enabled = on; }

private:
  bool loadValues();
  bool localAllows(int32_t category);
  bool reservoirAllows(int32_t driver, int32_t category) const;
  void pushHistory(int32_t speaker, int32_t category);
  void record(uint32_t voiceEvent, uint32_t vocalEvent);
  void openLog(const char* folder);
  void closeLog();
  void flushOne();
  bool writeBlock(const char* text);

  AudioEventPlayer& m_player;
  VocalisationView& m_view;
  HistoryEntry m_history[kHistory];
  float m_agingTimer = 0.0f;
  bool m_enabled = true;
  float m_localTimer = 1e9f;
  int32_t m_lastLocal = -1;
  SlotRecord m_slots[kSlots];
  char m_names[kSlots][4][64] = {};  // per slot: event, bank, AI event, AI bank as used
  LogRecord m_ring[kRing];
  uint32_t m_written = 0;
  uint32_t m_flushed = 0;
  uint32_t m_dropped = 0;
  KtAsyncFileWriter m_writer{nullptr, 20};
  uint64_t m_offset = 0;
  uint32_t m_lastWrite = 0;
  char m_block[kRecordBytes] = {};
  bool m_logOpen = false;
  bool m_writing = false;
  bool m_valuesLoaded = false;
  int32_t m_checkEntries = 0;
  float m_maxTimeBetween = 0.0f;
  int32_t m_depthCheck = 0;
};
