// Drivers' voice lines, their rate limits and their log file.
#include "camera_audio/audio/vocalisation.h"

#include "base/core/kt_log.h"
#include "base/core/kt_path.h"
#include "camera_audio/audio/audio_event_player.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/kart_view.h"
#include "framework/player.h"
#include "progression/entrants/entrant.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {
// Decides whether a kart event makes its driver speak, posts the voice event and logs it.
// trigger() gathers the entrant, position and sound object for speak(), which filters by race
// state, slot, distance, category and finally rate limits. Slots must be filled by prepareRace()
// or setupDriver() first, because speak() takes its event ids from them. update() advances the
// timers and hands at most one log record per call to an asynchronous writer.
constexpr uint32_t kVocalBase = AudioEventPlayer::kSwitchBase + AudioEventPlayer::kSwitchGroups;
constexpr int32_t kVoiceCategory = 12;
constexpr int32_t kVoiceSwitchGroup = 3;

// Kart event code to category; who: 0 all, 1 local only; always: speaks after the finish too.
struct CodeRule {
  uint32_t code;
  int32_t category;
  uint8_t localOnly;
  uint8_t always;
};
// Each code has one row, and categoryOf() stops at the first match, so a second row for a code
// would never be reached.
constexpr CodeRule kRules[] = {
    {101, 9, 0, 0},  {102, 12, 0, 0}, {103, 12, 0, 0}, {156, 12, 0, 0}, {157, 16, 1, 0}, {202, 11, 1, 0},
    {205, 2, 0, 0},  {228, 2, 0, 0},  {206, 6, 0, 0},  {208, 5, 0, 0},  {209, 1, 1, 0},  {210, 10, 1, 0},
    {213, 0, 1, 1},  {217, 3, 1, 1},  {220, 4, 0, 0},  {221, 7, 0, 0},  {222, 13, 1, 0}, {223, 8, 1, 1},
    {224, 14, 0, 0}, {227, 2, 1, 1},
};

bool isLocal(const Entrant& entrant) { return entrant.player != nullptr && entrant.player->isLocal(); }

// Falls back from the given folder to the documents folder, then to the current directory.
std::string logPath(const char* folder) {
  const char* base = folder != nullptr ? folder : KtPath::getDocumentsFolder();
  return std::string(base != nullptr ? base : ".") + "/" + Vocalisation::kLogName;
}
} // namespace

Vocalisation::Vocalisation(AudioEventPlayer& player, VocalisationView& view) : m_player(player), m_view(view) {}

Vocalisation::~Vocalisation() { closeLog(); }

// Until the database exists this fails and update() returns early: the timers stand still, no log
// record is written, and the limits stay 0, which lets every computer driver through the
// reservoir.
bool Vocalisation::loadValues() {
  if (m_valuesLoaded) return true;
  if (GameValueDatabase::instance() == nullptr) return false;
  m_checkEntries = GameValueInt::read(GameValueDatabase::findValue("audio.sound_reservoir_limits.check_num_entries")->value);
  m_maxTimeBetween = GameValueFloat::readNumber(
      GameValueDatabase::findValue("audio.sound_reservoir_limits.max_time_between_triggers")->value);
  m_depthCheck = GameValueInt::read(GameValueDatabase::findValue("audio.sound_reservoir_limits.driver_depth_check")->value);
  m_valuesLoaded = true;
  return true;
}

int32_t Vocalisation::categoryOf(uint32_t eventCode, bool local) {
  for (const CodeRule& rule : kRules) {
    if (rule.code != eventCode) continue;
    if (rule.localOnly != 0 && !local) return -1;
    if (rule.always == 0 && m_view.raceFinished()) return -1;
    // The draw is 0 or 1, and this code speaks only on a 1.
    if (rule.code == 157 && m_view.randomInt(0, 2) != 1) return -1;
    return rule.category;
  }
  return -1;
}

int32_t Vocalisation::trigger(Kart& kart, uint32_t eventCode) {
  const KartView* view = KartView::get();
  Entrant* entrant = view->entrantOf(kart);
  if (entrant == nullptr) return 0;
  return speak(*entrant, view->bodyTransformOf(kart).col[3], view->primarySoundOf(kart), eventCode);
}

int32_t Vocalisation::speak(Entrant& entrant, const KtVector4& position, AudioSoundObject* object, uint32_t eventCode) {
  if (!m_enabled || !m_view.raceRunning()) return 0;
  const SlotRecord* slot = getSlotRecord(entrant.slotIndex);
  const int32_t driver = m_view.driverOf(entrant).index;
  // One of the two event ids is enough to go on, as both are handed to the player.
  if (slot == nullptr || (slot->eventId == 0 && slot->aiEventId == 0) || driver == -1) return 0;
  const bool local = isLocal(entrant);
  // The distance is squared, so 150 means a reach of about 12.2 units. Local drivers are heard at
  // any distance.
  if (!local && m_view.distanceSquaredToNearestListener(position) > 150.0f) return 0;
  const int32_t category = categoryOf(eventCode, local);
  if (category < 0) return 0;
  // The limits come last because localAllows() restarts its timer when it agrees; an event
  // rejected earlier must not use up that allowance.
  if (local ? !localAllows(category) : !reservoirAllows(driver, category)) return 0;
  const uint32_t vocalId = m_player.tableId(kVocalBase + static_cast<uint32_t>(category));
  // Set before the post, so that the voice event finds this category already selected.
  m_player.setSwitch(kVoiceSwitchGroup, vocalId, &entrant, object);
  const int32_t played =
      m_player.postRawEvent(slot->eventId, 0, slot->aiEventId, 0, kVoiceCategory, 1, 3, &entrant, nullptr, 0, object);
  // The log takes the attempt even when the player returns 0; the history below does not.
  record(slot->eventId, vocalId);
  KtLog::outputArgs("GAME", "Voice: driver %d category %d (event %u)%s\n", driver, category, eventCode,
                    played != 0 ? "" : " not heard");
  if (played == 0) return 0;
  // Local lines enter the history as well, so they also hold back computer drivers.
  pushHistory(driver, category);
  m_agingTimer = 0.0f;
  return 1;
}

bool Vocalisation::localAllows(int32_t category) {
  // Below 1 second nothing passes, from 1 to 5 only a different category, and from 5 on anything.
  // Two seconds after category 9, category 2 passes but 9 does not.
  if (m_localTimer < 5.0f && (category == m_lastLocal || m_localTimer < 1.0f)) return false;
  m_localTimer = 0.0f;
  m_lastLocal = category;
  return true;
}

// Walks the newest m_checkEntries entries, at most kHistory. A matching category blocks anywhere
// among them, a matching speaker only within the newest m_depthCheck. With 4 and 2, the driver of
// the third newest line may speak again, but not in any of those four categories.
bool Vocalisation::reservoirAllows(int32_t driver, int32_t category) const {
  const uint32_t n = m_checkEntries > 0 ? static_cast<uint32_t>(m_checkEntries) : 0;
  for (uint32_t i = 0; i < n && i < kHistory; ++i) {
    if (m_history[i].speaker == driver && static_cast<int32_t>(i) < m_depthCheck) return false;
    if (m_history[i].category == category) return false;
  }
  return true;
}

void Vocalisation::pushHistory(int32_t speaker, int32_t category) {
  // Runs from the old end so that each entry is copied before it is overwritten; the oldest drops
  // out.
  for (uint32_t i = kHistory - 1; i > 0; --i) m_history[i] = m_history[i - 1];
  m_history[0] = {speaker, category};
}

void Vocalisation::record(uint32_t voiceEvent, uint32_t vocalEvent) {
  // A full ring keeps the waiting records: overwriting them would lose lines not yet written.
  if (m_written - m_flushed >= kRing) {
    ++m_dropped;
    return;
  }
  m_ring[m_written % kRing] = {voiceEvent, vocalEvent, m_view.gameTime()};
  ++m_written;
}

void Vocalisation::update(float dt) {
  if (!loadValues()) return;
  m_localTimer += dt;
  if (m_maxTimeBetween > 0.0f) {
    m_agingTimer += dt;
    if (m_agingTimer >= m_maxTimeBetween) {
      // Silence ages the history: an entry with no speaker and a category no rule yields pushes
      // out the oldest, so blocked drivers and categories gradually come free.
      pushHistory(-1, kAgingCategory);
      m_agingTimer = 0.0f;
    }
  }
  flushOne();
}

const Vocalisation::SlotRecord* Vocalisation::getSlotRecord(int32_t slot) const {
  return slot >= 0 && slot < static_cast<int32_t>(kSlots) ? &m_slots[slot] : nullptr;
}

void Vocalisation::setupDriver(const Entrant& entrant) {
  if (entrant.slotIndex < 0 || entrant.slotIndex >= static_cast<int32_t>(kSlots)) return;
  const uint32_t s = static_cast<uint32_t>(entrant.slotIndex);
  const VocalisationView::Driver driver = m_view.driverOf(entrant);
  const GameValueDatabase* values = GameValueDatabase::instance();
  const char* fields[4] = {"vocalisation_event", "vocalisation_bank", "vocalisation_event_ai", "vocalisation_bank_ai"};
  const char* read[4] = {"", "", "", ""};
  if (values != nullptr && driver.index >= 0) {
    GameValueCollection instance = GameValueCollection(values, "driver_info", "DriverInfo").getInstance(driver.index);
    for (uint32_t i = 0; i < 4; ++i) read[i] = GameValueString::read(instance.getField(fields[i])->value);
  }
  // Type 4 keeps its names as they are; for others an event "Vox" with a bank becomes "VoxFemale"
  // or "VoxMale".
  const char* suffix = driver.type == 4 ? "" : driver.female ? "Female" : "Male";
  for (uint32_t pair = 0; pair < 2; ++pair) {
    const char* event = read[2 * pair];
    const char* bank = read[2 * pair + 1];
    // A suffix only completes a name pair that is whole.
    const char* add = event[0] != '\0' && bank[0] != '\0' ? suffix : "";
    std::snprintf(m_names[s][2 * pair], sizeof(m_names[s][0]), "%s%s", event, add);
    std::snprintf(m_names[s][2 * pair + 1], sizeof(m_names[s][0]), "%s%s", bank, add);
  }
  // The bank pointers refer to m_names, so they stay valid with this object, but their text
  // changes when the slot is set up again.
  m_slots[s].bank = m_names[s][1];
  m_slots[s].aiBank = m_names[s][3];
  m_slots[s].eventId = AudioEventPlayer::idFromName(m_names[s][0]);
  m_slots[s].aiEventId = AudioEventPlayer::idFromName(m_names[s][2]);
}

void Vocalisation::prepareRace(Entrant* const* entrants, uint32_t count, const char* folder) {
  // Clears slots left from an earlier race and closes the log, so that openLog() does not return
  // early and writes a new heading.
  reset();
  for (uint32_t i = 0; i < count; ++i)
    if (entrants[i] != nullptr) setupDriver(*entrants[i]);
  openLog(folder);
}

void Vocalisation::reset() {
  for (SlotRecord& slot : m_slots) slot = SlotRecord{};
  closeLog();
}

// The log file.

void Vocalisation::openLog(const char* folder) {
  if (m_logOpen) return;
  const std::string path = logPath(folder);
  std::error_code error;
  uint64_t size = std::filesystem::exists(path, error) ? std::filesystem::file_size(path, error) : 0;
  if (error) size = 0;
  if (size >= kLogLimit) {
    // Rotated rather than grown for ever across runs.
    std::filesystem::rename(path, path.substr(0, path.size() - 4) + ".old.txt", error);
    size = 0;
  }
  if (m_writer.open(path.c_str(), 1) != 0) return;
  // Writes use explicit offsets, so starting at the existing size appends to the log.
  m_offset = size;
  m_logOpen = true;
  if (!writeBlock("\r\n-------- New Event --------")) closeLog();
}

// Starts one fixed 32-byte write, padded with zeros after the text. m_block must stay untouched
// until the write has finished, so callers check m_writing before writing again.
bool Vocalisation::writeBlock(const char* text) {
  std::memset(m_block, 0, sizeof(m_block));
  std::snprintf(m_block, sizeof(m_block), "%s", text);
  m_lastWrite = 0;
  if (m_writer.write(m_block, m_offset, kRecordBytes, &m_lastWrite) != 0) return false;
  m_writing = true;
  return true;
}

void Vocalisation::settleLog(uint32_t timeoutMs) {
  if (!m_writing) return;
  // Not finished within the timeout: m_writing stays set and a later call asks again.
  if (m_writer.wait(timeoutMs) != 0) return;
  m_writing = false;
  if (m_writer.getStatus() != 0) {
    KtLog::warning("GAME", "Voice: the log could not be written (%d); it is closed\n", m_writer.getStatus());
    closeLog();
    return;
  }
  m_offset += kRecordBytes;
}

void Vocalisation::flushOne() {
  if (!m_logOpen) return;
  // A zero timeout polls the write without holding up the frame.
  settleLog(0);
  // settleLog() may just have closed the log after a failed write, hence the second test of
  // m_logOpen.
  if (!m_logOpen || m_writing || m_flushed == m_written) return;
  const LogRecord& r = m_ring[m_flushed % kRing];
  char text[kRecordBytes + 8];
  // The line takes 28 characters with a time of up to three digits. A block holds 31 and a
  // terminator, so times up to 999999 fit uncut.
  std::snprintf(text, sizeof(text), "\r\n%3u: %10u %10u", static_cast<uint32_t>(r.time), r.voiceEvent, r.vocalEvent);
  if (!writeBlock(text)) {
    closeLog();
    return;
  }
  // The text is already in m_block, so the ring entry can be reused at once.
  ++m_flushed;
}

void Vocalisation::closeLog() {
  // Waits without limit, because the write in flight still uses m_block and the file, and the
  // destructor is about to end both.
  if (m_writing) (void)m_writer.wait(KtWaitable::kForever);
  m_writing = false;
  if (m_writer.isOpen()) (void)m_writer.close();
  m_logOpen = false;
  // Records still waiting are discarded; resetting both counters together leaves the ring empty.
  m_written = m_flushed = 0;
}
