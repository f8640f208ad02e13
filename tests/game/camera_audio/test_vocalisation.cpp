// Drivers' voice lines on the player's posted-event log: the local driver's pause, the distance
// to local karts, the computer drivers' shared history and its aging, the voice names by driver
// type and gender, and the log file read back (its blocks, a failed write, a full ring, rotation).
#include "base/core/memory/kt_memory_system.h"
#include "camera_audio/audio/audio_configuration.h"
#include "camera_audio/audio/audio_event_player.h"
#include "camera_audio/audio/vocalisation.h"
#include "framework/message_system.h"
#include "framework/player.h"
#include "game/ai/ai_test_values.h"
#include "progression/entrants/entrant.h"
#include "storage/kt_test_temp_folder.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {
// Runs a Vocalisation against a hand-set race view and checks what speak returns, the shared
// history, the slot names and the bytes of the log. SetUp calls publish, which stores the
// reservoir limits and driver values, readies the audio player and builds a new Vocalisation on
// it; a test that needs other limits calls publish again. Time moves in two ways: update(seconds)
// runs the pauses and the aging, while view.time shows up as the stamp of a log record. Records
// wait in a ring until they are written, so the log is settled before it is read.
struct FakeVoiceView : VocalisationView {
  bool raceRunning() const override { return running; }
  bool raceFinished() const override { return finished; }
  Driver driverOf(const Entrant& entrant) const override {
    Driver d;
    d.index = entrant.slotIndex;
    // Slots 1, 2 and 3 give a male, a female and a type 4 driver, the three cases of the voice
    // suffix.
    d.type = entrant.slotIndex == 3 ? 4 : 0;
    d.female = entrant.slotIndex == 2;
    return d;
  }
  // Every local kart at the origin.
  float distanceSquaredToNearestListener(const KtVector4& p) const override { return p.x * p.x + p.y * p.y + p.z * p.z; }
  float gameTime() const override { return time; }
  int32_t randomInt(int32_t, int32_t) override { return 1; }
  bool running = true;
  bool finished = false;
  float time = 0.0f;
};

class VocalisationTest : public ::testing::Test {
protected:
  // With zero limits the reservoir refuses nothing: the full-ring test repeats code 205 from one
  // computer driver and each line is accepted.
  void SetUp() override { publish(0, 0.0f, 0); }
  // The reservoir's values and four drivers: 0 and 1 plain, 2 female, 3 of type 4.
  void publish(int checkEntries, float maxTime, int depth) {
    values.setInt("audio.sound_reservoir_limits.check_num_entries", checkEntries);
    values.setFloat("audio.sound_reservoir_limits.max_time_between_triggers", maxTime);
    values.setInt("audio.sound_reservoir_limits.driver_depth_check", depth);
    values.setInstances("driver_info", "DriverInfo", {"Ann", "Bo", "Cy", "Di"});
    for (int i = 0; i < 4; ++i) {
      const std::string base = "driver_info.DriverInfo_" + std::to_string(i) + ".";
      values.set((base + "vocalisation_event").c_str(), GameValueCode::kString, ("Voice" + std::to_string(i)).c_str());
      values.set((base + "vocalisation_bank").c_str(), GameValueCode::kString, ("VoiceBank" + std::to_string(i)).c_str());
      values.set((base + "vocalisation_event_ai").c_str(), GameValueCode::kString, ("AiVoice" + std::to_string(i)).c_str());
      values.set((base + "vocalisation_bank_ai").c_str(), GameValueCode::kString, ("AiBank" + std::to_string(i)).c_str());
    }
    ASSERT_NE(values.publish(), nullptr);
    // Consecutive ids make a table place readable from its id: place i holds 1000 + i, so two
    // places further on is the id plus 2.
    for (uint32_t i = 0; i < AudioEventPlayer::kTableSize; ++i) ids[i] = 1000 + i;
    player.setEventTable(ids, AudioEventPlayer::kTableSize);
    levels.activate(nullptr, 1);
    levels.applyOptions(true, true);
    player.setConfiguration(&levels);
    player.activate();
    // Assigning the new instance alone would build it while the old one still lived; the reset
    // ends the old one first.
    made.reset();  // the values are read once per instance
    made = std::make_unique<Vocalisation>(player, view);
    voices = made.get();
    // The player pointer is what sets the local driver apart; the computer entrants are given
    // none.
    local.player = &human;
    // The slots must be set before prepareRace, because the view's driverOf works out type and
    // gender from slotIndex.
    for (int32_t i = 0; i < 4; ++i) entrants[i]->slotIndex = i;
    voices->prepareRace(entrants, 4, folder.path().c_str());
    voices->update(0.0f);  // the values are read on the first update
  }
  // Speaks from a point on the x axis, so metres is the distance to the karts at the origin; the
  // default 5 gives a squared distance of 25, well within hearing.
  int32_t say(Entrant& e, uint32_t code, float metres = 5.0f) {
    return voices->speak(e, KtVector4{metres, 0.0f, 0.0f, 1.0f}, nullptr, code);
  }
  std::string logText() {
    voices->settleLog(5000);
    // Binary mode keeps the carriage returns and the zero padding, which the size and content
    // checks count.
    std::ifstream in(folder.at(Vocalisation::kLogName), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Alternates between letting a write finish and an update that can hand on more records. The
  // updates pass 0 seconds, so no pause or aging moves. The loop ends when the ring is empty, the
  // log has closed or 200 rounds are over, and the last settle covers a write begun by the final
  // update.
  void flushAll() {
    for (uint32_t i = 0; i < 200 && voices->waitingRecords() > 0 && voices->logOpen(); ++i) {
      voices->settleLog(5000);
      voices->update(0.0f);
    }
    voices->settleLog(5000);
  }

  // Must stay above bus, which is constructed with its address.
  KtFailingPool pool{KtMemorySystem::getDefault()};
  MessageSystem bus{&pool};
  AiTestValues values;
  AudioConfiguration levels;
  AudioEventPlayer player;
  uint32_t ids[AudioEventPlayer::kTableSize] = {};
  KtTestTempFolder folder;
  FakeVoiceView view;
  Player human;
  Entrant local, computerA, computerB, computerC;
  Entrant* entrants[4] = {&local, &computerA, &computerB, &computerC};
  // Declared after the player, view, folder and entrants it works with, so it is destroyed before
  // them.
  std::unique_ptr<Vocalisation> made;
  Vocalisation* voices = nullptr;
};

// The waits add up: lines are accepted at 0, 2, 7.5 and 9 s. Code 220 speaks in the same instant
// that 228 is refused, so a refusal does not start a new pause. At 7.5 s category 4 was last heard
// 5.5 s earlier, past its 5 s.
TEST_F(VocalisationTest, ALocalDriverWaitsAfterALineAndLongerForTheSameCategory) {
  struct Step {
    float wait;  // seconds before the event
    uint32_t code;
    int32_t expected;
  };
  const Step steps[] = {
      {0.0f, 205, 1},  // category 2
      {2.0f, 228, 0},  // category 2 again within 5 s
      {0.0f, 220, 1},  // 2.0 s after the last line: category 4 speaks
      {0.5f, 206, 0},  // another category within 1 s of a line
      {5.0f, 220, 1},  // the same category after 5 s
      {1.5f, 213, 1},  // category 0 after 1.5 s
      {9.0f, 999, 0},  // a code with no category
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "code " << s.code << " after " << s.wait);
    voices->update(s.wait);
    EXPECT_EQ(say(local, s.code), s.expected);
  }
}

TEST_F(VocalisationTest, WhoMaySpeakByDistanceCodeAndRaceState) {
  // The view returns squared metres: 13 m gives 169 and is refused, 12 m gives 144 and still
  // speaks.
  EXPECT_EQ(say(computerA, 205, 13.0f), 0) << "13 m from every local kart";
  EXPECT_EQ(say(computerA, 205, 12.0f), 1);
  EXPECT_EQ(say(computerB, 209, 1.0f), 0) << "a local driver's code";
  view.finished = true;
  EXPECT_EQ(say(computerB, 206), 0) << "not after the finish";
  EXPECT_EQ(say(local, 213), 1) << "code 213 speaks after the finish too";
  view.running = false;
  EXPECT_EQ(say(computerC, 224), 0) << "before the race runs";
}

// Newest first, the categories run 5, 6, 2 when 228 is refused. The refusal leaves no entry: after
// 101 they are 9, 5, 6, 2, so 205 finds its category just outside the three checked. Had 228 been
// stored, category 2 would be second and 205 would fail.
TEST_F(VocalisationTest, TheReservoirRefusesACategoryAmongTheNewestAndAgesInSilence) {
  publish(3, 2.0f, 0);
  EXPECT_EQ(say(computerA, 205), 1);  // category 2
  EXPECT_EQ(say(computerB, 206), 1);  // 6
  EXPECT_EQ(say(computerC, 208), 1);  // 5
  EXPECT_EQ(say(computerB, 228), 0) << "category 2 is among the three newest";
  EXPECT_EQ(say(computerA, 101), 1);  // 9: category 2 is fourth now
  EXPECT_EQ(say(computerC, 205), 1);
  // Each 2 s step reaches the limit and puts one blank entry, speaker -1, in front, which moves
  // the last spoken line to place 3.
  for (int i = 0; i < 3; ++i) voices->update(2.0f);  // 6 s of silence
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(voices->history(i).speaker, -1);
  EXPECT_EQ(voices->history(3).category, 2);
  EXPECT_EQ(say(computerB, 205), 1) << "older lines no longer block";
}

TEST_F(VocalisationTest, ADriverAmongTheNewestMayNotSpeakAgainWithTheDepthCheck) {
  // Both checks are on: three entries for the category, two for the driver. Before the last line
  // the speakers are C, B, A, so A passes the driver check, and 221 passes only because its
  // category is none of 4, 5 and 2.
  publish(3, 0.0f, 2);
  EXPECT_EQ(say(computerA, 205), 1);
  EXPECT_EQ(say(computerA, 206), 0) << "the newest entry is the same driver";
  EXPECT_EQ(say(computerB, 208), 1);
  EXPECT_EQ(say(computerC, 220), 1);
  EXPECT_EQ(say(computerA, 221), 1) << "third newest: past the depth of 2";
}

TEST_F(VocalisationTest, VoiceNamesTakeTheGenderSuffixUnlessTheDriverIsOfType4) {
  struct Case {
    int32_t slot;
    const char* bank;
    const char* aiBank;
    const char* event;
  };
  const Case cases[] = {
      {1, "VoiceBank1Male", "AiBank1Male", "Voice1Male"},
      {2, "VoiceBank2Female", "AiBank2Female", "Voice2Female"},
      {3, "VoiceBank3", "AiBank3", "Voice3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    const Vocalisation::SlotRecord* slot = voices->getSlotRecord(c.slot);
    ASSERT_NE(slot, nullptr);
    EXPECT_STREQ(slot->bank, c.bank);
    EXPECT_STREQ(slot->aiBank, c.aiBank);
    EXPECT_EQ(slot->eventId, AudioEventPlayer::idFromName(c.event));
  }
  // An index outside the slots, above or below, yields null instead of a record.
  EXPECT_EQ(voices->getSlotRecord(12), nullptr);
  EXPECT_EQ(voices->getSlotRecord(-1), nullptr);
}

TEST_F(VocalisationTest, TheLogAppendsAnEventBlockAndOneRecordPerLine) {
  // The stamp is cut to whole seconds, so 7.9 is logged as 7.
  view.time = 7.9f;
  ASSERT_EQ(say(computerA, 205), 1);
  view.time = 12.0f;
  ASSERT_EQ(say(computerB, 220), 1);
  flushAll();
  // Code 205 is category 2 and 220 is category 4, so their switch ids lie two places apart in the
  // consecutive table.
  const uint32_t vocal2 = ids[AudioEventPlayer::kSwitchBase + AudioEventPlayer::kSwitchGroups + 2];
  const uint32_t vocal4 = vocal2 + 2;
  char expected[2][33] = {};
  // A line is 28 characters (2 + 5 + 10 + 1 + 10), padded with zeros to a 32-byte record. The id
  // is that of the plain event name, not the AiVoice one, though a computer driver speaks.
  std::snprintf(expected[0], 33, "\r\n%3u: %10u %10u", 7u, AudioEventPlayer::idFromName("Voice1Male"), vocal2);
  std::snprintf(expected[1], 33, "\r\n%3u: %10u %10u", 12u, AudioEventPlayer::idFromName("Voice2Female"), vocal4);
  std::string want = std::string("\r\n-------- New Event --------") + std::string(32 - 29, '\0');
  for (const char* line : expected) want += std::string(line) + std::string(32 - std::strlen(line), '\0');
  EXPECT_EQ(logText(), want);
  // A second race appends.
  voices->prepareRace(entrants, 4, folder.path().c_str());
  // One more race without lines adds just its 32-byte event block.
  EXPECT_EQ(logText().size(), want.size() + 32);
}

TEST_F(VocalisationTest, AFailedWriteClosesTheLogAndTheVoicesGoOn) {
  voices->reset();
  std::filesystem::remove(folder.at(Vocalisation::kLogName));
  // This device opens normally but fails writes as if the disk were full, so the error comes from
  // the write and not from the open. The old file has to go first, as a link cannot replace it.
  std::filesystem::create_symlink("/dev/full", folder.at(Vocalisation::kLogName));
  voices->prepareRace(entrants, 4, folder.path().c_str());
  voices->settleLog(5000);
  EXPECT_FALSE(voices->logOpen());
  EXPECT_EQ(say(computerA, 205), 1);
  voices->update(0.1f);
  EXPECT_EQ(say(computerB, 220), 1);
}

TEST_F(VocalisationTest, AFullRingKeepsTheWaitingRecordsAndDropsNewOnes) {
  // No update runs in this loop, so nothing leaves the ring. Lines past its end still return 1:
  // only their log records are lost.
  for (uint32_t i = 0; i < Vocalisation::kRing + 2; ++i) {
    view.time = static_cast<float>(i);
    ASSERT_EQ(say(computerA, 205), 1);
  }
  EXPECT_EQ(voices->waitingRecords(), Vocalisation::kRing);
  EXPECT_EQ(voices->droppedRecords(), 2u);
  flushAll();
  const std::string text = logText();
  // The event block takes no place in the ring, so record i starts at 32 * (i + 1). The last one
  // kept is stamped 127; 128 and 129 were dropped.
  ASSERT_EQ(text.size(), 32u * (Vocalisation::kRing + 1));
  EXPECT_EQ(text.substr(32, 7), "\r\n  0: ") << "the oldest record was not overwritten";
  EXPECT_EQ(text.substr(32 * Vocalisation::kRing, 7), "\r\n127: ");
}

TEST_F(VocalisationTest, ALogPastItsLimitIsMovedAsideAndBegunAgain) {
  voices->reset();
  {
    // The inner scope closes the stream, so all the bytes are on disk before prepareRace looks at
    // the file. Exactly kLogLimit bytes is already enough to move it.
    std::ofstream big(folder.at(Vocalisation::kLogName), std::ios::binary);
    big << std::string(Vocalisation::kLogLimit, 'x');
  }
  voices->prepareRace(entrants, 4, folder.path().c_str());
  EXPECT_EQ(logText().size(), 32u);
  EXPECT_EQ(std::filesystem::file_size(folder.at("vocalisation_log.old.txt")), Vocalisation::kLogLimit);
}
} // namespace
