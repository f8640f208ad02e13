// The audio game system without a sound system: the pit-lane repair loop and the player's sound
// options, read on the player's posted-event log.
#include "base/core/memory/kt_memory_system.h"
#include "camera_audio/audio/audio_game_system.h"
#include "camera_audio/audio/race_music.h"
#include "framework/game_stand_in_systems.h"
#include "base/messaging/kt_message_task.h"
#include "framework/message_system.h"
#include "player.h"
#include "support/kt_failing_pool.h"
#include "progression/entrants/entrant.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {
TEST(AudioGameSystem, IsRegisteredAsTheHudAudioSystem) {
  AudioGameSystem system;
  EXPECT_EQ(system.getType(), KtObjectTypeInfo::findByShortName("HudAudioSystem"));
  EXPECT_STREQ(system.getType()->fullName, "AudioGameSystem");
  EXPECT_TRUE(KtObjectTypeInfo::isA(system.getType(), &GameSubsystem::s_typeInfo));
}

// Activated, game sound id n mapped to engine id 1000 + n.
void activateWithIds(AudioGameSystem& system) {
  system.activate();
  uint32_t ids[AudioEventPlayer::kTableSize];
  for (uint32_t i = 0; i < AudioEventPlayer::kTableSize; ++i) ids[i] = 1000 + i;
  system.player().setEventTable(ids, AudioEventPlayer::kTableSize);
}

struct HudAudioMessage : KtMessage {
  const char* getName() const override { return "TriggerHUDAudioEvent"; }
};

// The queue takes HUD sound requests and drains them each update without posting a sound.
TEST(AudioGameSystem, TheAudioQueueIsDrainedEachUpdate) {
  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtFailingPool queuePool{KtMemorySystem::getDefault()};
  KtFailingPool handlerPool{KtMemorySystem::getDefault()};
  {
    AudioGameSystem system;
    ASSERT_EQ(system.initialiseWith(&pool, nullptr, &queuePool, &handlerPool), 0);
    ASSERT_NE(system.queue(), nullptr);
    system.activate();
    ASSERT_EQ(system.queue()->post(HudAudioMessage{}), 0);
    ASSERT_EQ(system.queue()->post(HudAudioMessage{}), 0);
    EXPECT_EQ(queuePool.liveBlocks(), 2u);
    const uint32_t before = system.player().getPostedCount();
    ASSERT_EQ(system.update(0.02f), 0);
    EXPECT_EQ(queuePool.liveBlocks(), 0u);
    EXPECT_EQ(system.player().getPostedCount(), before);
    ASSERT_EQ(system.queue()->post(HudAudioMessage{}), 0);  // still queued at shutdown
    EXPECT_EQ(system.shutdown(), 0);
    EXPECT_EQ(system.queue(), nullptr);
  }
  EXPECT_EQ(pool.liveBlocks(), 0u);
  EXPECT_EQ(queuePool.liveBlocks(), 0u);
  EXPECT_EQ(handlerPool.liveBlocks(), 0u);
}

// The karts' system shuts down after the audio system: a player and router handed out as the
// current ones are taken back before they are freed.
TEST(AudioGameSystem, ShutdownTakesBackItsPlayerAndRouterAsTheCurrentOnes) {
  KtFailingPool pool{KtMemorySystem::getDefault()};
  AudioGameSystem system;
  ASSERT_EQ(system.initialiseWith(&pool, nullptr), 0);
  AudioEventPlayer::setCurrent(&system.player());
  AudioViewportRouter::setCurrent(&system.router());
  EXPECT_EQ(system.shutdown(), 0);
  EXPECT_EQ(AudioEventPlayer::get(), nullptr);
  EXPECT_EQ(AudioViewportRouter::get(), nullptr);
  // another's stay
  AudioEventPlayer other(nullptr);
  ASSERT_EQ(system.initialiseWith(&pool, nullptr), 0);
  AudioEventPlayer::setCurrent(&other);
  EXPECT_EQ(system.shutdown(), 0);
  EXPECT_EQ(AudioEventPlayer::get(), &other);
  AudioEventPlayer::setCurrent(nullptr);
}

// The application states' pause and suspend events reach the process's audio system through the
// framework's sink, as game events 0 to 3; once it shuts down they go nowhere.
TEST(AudioGameSystem, TheApplicationsPauseAndSuspendEventsArePostedAsGameEvents) {
  AudioGameSystem system;
  ASSERT_EQ(system.initialiseWith(&KtMemorySystem::getDefault(), nullptr), 0);
  activateWithIds(system);
  ASSERT_EQ(GameAudioEvents::installed(), &system);
  const uint32_t before = system.player().getCallCount();
  for (GameAudioEvents::Event event : {GameAudioEvents::kPause, GameAudioEvents::kResume, GameAudioEvents::kSuspend,
                                       GameAudioEvents::kResumeFromSuspend})
    GameAudioEvents::play(event);
  ASSERT_EQ(system.player().getCallCount(), before + 4);
  for (uint32_t i = 0; i < 4; ++i) {
    const AudioEventPlayer::Record* call = system.player().getCall(before + i);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->call, AudioEventPlayer::Call::Post);
    EXPECT_EQ(call->events[0], int32_t(i));
  }
  EXPECT_EQ(system.shutdown(), 0);
  EXPECT_EQ(GameAudioEvents::installed(), nullptr);
  GameAudioEvents::play(GameAudioEvents::kPause);  // nothing to reach, nothing breaks
}

// Without its pool the system makes nothing; a refusing pool leaves nothing half made.
TEST(AudioGameSystem, WithoutItsPoolNothingIsMade) {
  AudioGameSystem system;
  EXPECT_EQ(system.initialise(), KtErr::kMissingObject);  // no memory map at all
  EXPECT_EQ(system.banks(), nullptr);
  EXPECT_EQ(system.enabled, 0);
  KtFailingPool pool{KtMemorySystem::getDefault()};
  pool.failAt(1);
  EXPECT_EQ(system.initialiseWith(&pool, nullptr), KtErr::kMissingObject);
  EXPECT_EQ(system.banks(), nullptr);
  EXPECT_EQ(system.enabled, 0);
  EXPECT_EQ(system.shutdown(), 0);
}

TEST(AudioGameSystem, TheRepairLoopFollowsTheSoundOptionsAndEndsWithItsDoneSound) {
  AudioGameSystem system;
  ASSERT_EQ(system.initialiseWith(&KtMemorySystem::getDefault(), nullptr), 0);
  activateWithIds(system);
  Entrant entrant;
  entrant.viewportMask = 2;
  EntrantIterator::add(&entrant);
  uint32_t seen = 0;
  auto posted = [&] {
    std::vector<std::pair<std::string, uint32_t>> out;
    for (; seen < system.player().getPostedCount(); ++seen)
      out.emplace_back(system.player().getPosted(seen)->object->name, system.player().getPosted(seen)->id);
    return out;
  };
  using Posts = std::vector<std::pair<std::string, uint32_t>>;
  system.startRepairSound(&entrant);
  ASSERT_EQ(system.update(0.02f), 0);
  EXPECT_EQ(posted(), (Posts{{"Viewport_0", 1023}}));
  PlayerProfile profile;
  Player lead;
  lead.profile = &profile;
  profile.gameOptions.audioOn = 0;
  system.applyOptions(&lead, true);
  EXPECT_EQ(posted(), (Posts{{"Viewport_0", 1024}}));  // the loop stops with the effects
  EXPECT_FALSE(system.configuration().isAllowed(5, 1));
  profile.gameOptions.audioOn = 1;
  system.applyOptions(&lead, true);
  ASSERT_EQ(system.update(0.02f), 0);
  EXPECT_EQ(posted(), (Posts{{"Viewport_0", 1023}}));
  system.finishRepairSound(&entrant, false);
  ASSERT_EQ(system.update(0.02f), 0);
  EXPECT_EQ(posted(), (Posts{{"Viewport_1", 1022}, {"Viewport_0", 1024}}));
  system.applyOptions(nullptr, true);  // no lead player: nothing changes
  EXPECT_TRUE(system.configuration().isAllowed(5, 1));
  EntrantIterator::remove(&entrant);
  EXPECT_EQ(system.shutdown(), 0);
}

// A loaded save brings the lead player's options: without a race manager the front end's banks
// are wanted, effects off stops the listed loop and on plays it again.
TEST(AudioGameSystem, ALoadedSaveAppliesTheLeadPlayersSoundOptions) {
  KtFailingPool pool{KtMemorySystem::getDefault()};
  MessageSystem bus{&pool};
  PlayersSystem players;
  AudioGameSystem system;
  KtFailingPool audioPool{KtMemorySystem::getDefault()};
  ASSERT_EQ(system.initialiseWith(&audioPool, nullptr), 0);
  activateWithIds(system);
  Entrant entrant;
  entrant.viewportMask = 1;
  EntrantIterator::add(&entrant);
  system.startRepairSound(&entrant);
  ASSERT_EQ(system.update(0.02f), 0);
  const uint32_t before = system.player().getPostedCount();
  ASSERT_NE(system.banks(), nullptr);
  EXPECT_FALSE(system.banks()->reloadNeeded());
  struct SaveLoaded {
    MessageRecord header;
    uint8_t loaded = 1, incompatible = 0;
  } record;
  bus.post(&record.header, "SaveLoadingFinished", sizeof(record));  // no lead player yet: nothing
  EXPECT_TRUE(system.configuration().isAllowed(5, 1));
  EXPECT_EQ(system.player().getPostedCount(), before);
  PlayerProfile profile;
  profile.gameOptions.audioOn = 0;
  profile.gameOptions.musicOn = 0;
  Player lead;
  lead.profile = &profile;
  players.setLeadPlayer(&lead);
  bus.post(&record.header, "SaveLoadingFinished", sizeof(record));
  EXPECT_FALSE(system.configuration().isAllowed(5, 1));
  EXPECT_FALSE(system.configuration().isAllowed(AudioConfiguration::kMusic, 1));
  EXPECT_TRUE(system.configuration().isAllowed(0, 3));
  ASSERT_EQ(system.player().getPostedCount(), before + 1);
  EXPECT_EQ(system.player().getPosted(before)->id, 1024u);  // the loop's stop
  EXPECT_TRUE(system.banks()->reloadNeeded());
  profile.gameOptions.audioOn = 1;
  bus.post(&record.header, "SaveLoadingFinished", sizeof(record));
  ASSERT_EQ(system.update(0.02f), 0);
  ASSERT_EQ(system.player().getPostedCount(), before + 2);
  EXPECT_EQ(system.player().getPosted(before + 1)->id, 1023u);
  EXPECT_EQ(system.shutdown(), 0);
  bus.post(&record.header, "SaveLoadingFinished", sizeof(record));  // unsubscribed at shutdown
  EXPECT_EQ(audioPool.liveBlocks(), 0u);
  EntrantIterator::remove(&entrant);
  players.setLeadPlayer(nullptr);
}
// Options with music on ask for the music of the moment: the front end's once the banks settle.
TEST(AudioGameSystem, MusicOnStartsTheFrontEndsMusicOnceTheBanksSettle) {
  KtFailingPool pool{KtMemorySystem::getDefault()};
  MessageSystem bus{&pool};
  AudioGameSystem system;
  ASSERT_EQ(system.initialiseWith(&pool, nullptr), 0);
  activateWithIds(system);
  PlayerProfile profile;
  Player lead;
  lead.profile = &profile;
  system.applyOptions(&lead, false);
  ASSERT_EQ(system.update(0.02f), 0);
  const uint32_t frontEnd = 1000 + AudioEventPlayer::kTableSize - AudioEventPlayer::kMusicEvents;
  bool played = false;
  for (uint32_t i = 0; i < system.player().getPostedCount(); ++i) {
    const AudioEventPlayer::Posted* p = system.player().getPosted(i);
    played = played || (std::string(p->object->name) == "Music_SoundObject" && p->id == frontEnd && p->accepted);
  }
  EXPECT_TRUE(played);
  EXPECT_EQ(system.music()->state(), 0);
  EXPECT_EQ(system.shutdown(), 0);
}
} // namespace
