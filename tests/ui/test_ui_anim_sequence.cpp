/*
 * Builds small animation sequence packages in memory, loads them into a KtUIAnimSequenceList and
 * drives them step by step against a fake host. The running position (sequence index, command
 * index, wait timer) lives in the host, not in the list: startSequence sets it and step moves it
 * on. step answers 0 while the sequence runs and -1 once its last command has finished. The list
 * loads from a pool of its own, so blocks kept by a failed load show up in that pool's count.
 */
#include "ui/kt_ui_anim_sequence.h"

#include "ui/kt_ui_animation_player.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/text/kt_hash.h"
#include "base/value/kt_value_package.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "support/kt_value_package_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {
using Params = std::vector<std::pair<std::string, std::string>>;
struct Command {
  uint32_t id;
  Params parameters;
};
struct Sequence {
  uint32_t id;
  std::vector<Command> commands;
};

// sequenceIndex, commandIndex and waitTimer come from the KtIUIAnimHost base. Clearing hasElement
// makes getAnimation answer null while the manager stays reachable, which is how commands are
// tried without an element.
struct Host final : KtIUIAnimHost {
  explicit Host(KtIAllocPool* pool) : manager(pool) { (void)manager.add(&player); }
  KtUIAnimationPlayer* getAnimation() override { return hasElement ? &player : nullptr; }
  KtUIAnimationManager* getAnimationManager() override { return &manager; }
  void emitSignal(uint32_t hash) override { emitted.push_back(hash); }
  KtUIAnimationManager manager;
  KtUIAnimationPlayer player;
  bool hasElement = true;
  std::vector<uint32_t> emitted;
};

class UIAnimSequences : public ::testing::Test {
protected:
  // release comes first because the members, list among them, are destroyed only after this body
  // has run and the count was taken.
  ~UIAnimSequences() override {
    list.release();
    EXPECT_EQ(pool.liveBlocks(), 0u);
  }
  // A "UIXA" image of the sequences; frameRate only to show it is not used.
  KtErrorCode load(const std::vector<Sequence>& sequences, float frameRate = 24.0f, bool withList = true) {
    // The package is written from the inside out: a dictionary or list needs the handles of its
    // entries, so parameters come before commands, commands before sequences, and the root is
    // last.
    KtValuePackageWriter w;
    std::vector<uint32_t> items;
    for (const Sequence& s : sequences) {
      std::vector<uint32_t> commands;
      for (const Command& c : s.commands) {
        std::vector<KtValuePackageWriter::Entry> params;
        for (const auto& [key, value] : c.parameters) params.emplace_back(key, w.text(value));
        commands.push_back(w.dict({{"CommandId", w.value("uint32", &c.id)}, {"Parameters", w.dict(params)}}));
      }
      items.push_back(w.dict({{"SequenceId", w.value("uint32", &s.id)}, {"Commands", w.list(commands)}}));
    }
    const uint32_t animId = 77;
    std::vector<KtValuePackageWriter::Entry> root{{"FrameRate", w.value("float", &frameRate)},
                                                  {"AnimId", w.value("uint32", &animId)}};
    if (withList) root.emplace_back("Sequences", w.list(items));
    image = w.finish(w.dict(root));
    if (KtErrorCode code = package.bind(image.data(), static_cast<uint32_t>(image.size()))) return code;
    return list.load(&pool, package);
  }
  static Command wait(const char* t) { return {KtUIAnimCommand::kWait, {{"Time", t}}}; }
  static Command playTo(const char* f) { return {KtUIAnimCommand::kPlayTo, {{"Frame", f}}}; }

  KtFailingPool pool{KtMemorySystem::getDefault()};
  std::vector<uint8_t> image;
  KtValuePackage package;
  KtUIAnimSequenceList list;
  Host host{&KtMemorySystem::getDefault()};  // the lists stay out of the reader's count
};

// The start loads the timer with 0.5; steps of 0.2 leave 0.3, then 0.1, then less than 0, so the
// third step ends the wait. It was the last command, so the same step answers -1 and resets the
// host's indices and timer.
TEST_F(UIAnimSequences, AWaitEndsOnTheThirdFrameAndTheSequenceWithIt) {
  ASSERT_EQ(load({{5, {wait("0.5")}}}), 0);
  EXPECT_EQ(list.getAnimId(), 77u);
  KtUIAnimSequenceList::startSequence(list, host, 5);
  EXPECT_EQ(host.commandIndex, 0);
  EXPECT_EQ(KtUIAnimSequenceList::step(list, host, 0.2f), 0);
  EXPECT_EQ(KtUIAnimSequenceList::step(list, host, 0.2f), 0);
  EXPECT_EQ(KtUIAnimSequenceList::step(list, host, 0.2f), -1);
  EXPECT_EQ(host.sequenceIndex, -1);
  EXPECT_EQ(host.commandIndex, -1);
  EXPECT_EQ(host.waitTimer, 0.0f);
}

TEST_F(UIAnimSequences, HandOversHappenInTheStepThatFinishes) {
  const Command event{KtUIAnimCommand::kEvent, {{"EventPinId", "Shown"}}};
  const Command goTo{KtUIAnimCommand::kGoTo, {{"Frame", "6"}}};
  ASSERT_EQ(load({{1, {wait("0"), event, goTo, playTo("30")}}}), 0);
  KtUIAnimSequenceList::startSequence(list, host, 1);
  // In this sequence each step ends one command and starts the next: the first goes from the wait
  // to the event, the second from the event to the GoTo, the third from the GoTo to the PlayTo. A
  // command that takes no time still uses up a step.
  EXPECT_EQ(KtUIAnimSequenceList::step(list, host, 0.1f), 0);
  EXPECT_EQ(host.commandIndex, 1) << "a wait of 0 ends on its first update; the event starts";
  ASSERT_EQ(host.emitted.size(), 1u);
  EXPECT_EQ(host.emitted[0], KtHash::djb2("Shown"));
  (void)KtUIAnimSequenceList::step(list, host, 0.1f);
  EXPECT_EQ(host.player.getTime(), 0.1f) << "frame 6";
  (void)KtUIAnimSequenceList::step(list, host, 0.1f);
  EXPECT_EQ(host.commandIndex, 3) << "the PlayTo started as the GoTo finished";
  // The package was written with FrameRate 24, at which frame 30 would lie at 1.25; the expected
  // value is 30 / 60 = 0.5.
  EXPECT_EQ(host.player.getEndTime(), 0.5f) << "frame 30 at 60 a second, whatever FrameRate says";
  EXPECT_TRUE(host.player.isMoving());
}

TEST_F(UIAnimSequences, ANewStartReplacesTheRunningSequence) {
  ASSERT_EQ(load({{1, {wait("10")}}, {2, {wait("3"), wait("1")}}}), 0);
  KtUIAnimSequenceList::startSequence(list, host, 1);
  KtUIAnimSequenceList::startSequence(list, host, 2);
  EXPECT_EQ(host.sequenceIndex, 1);
  EXPECT_EQ(host.commandIndex, 0);
  EXPECT_EQ(host.waitTimer, 3.0f);
}

TEST_F(UIAnimSequences, FindSequenceTakesTheFirstOfEqualIds) {
  EXPECT_EQ(list.findSequence(1), -1) << "empty";
  ASSERT_EQ(load({{4, {}}, {9, {}}, {9, {}}}), 0);
  EXPECT_EQ(list.findSequence(9), 1);
  EXPECT_EQ(list.findSequence(3), -1);
}

TEST_F(UIAnimSequences, WithoutAnElementAnimationCommandsEndAtOnce) {
  const Command loop{KtUIAnimCommand::kPlayLoop, {{"StartFrame", "0"}, {"EndFrame", "60"}}};
  const Command goTo{KtUIAnimCommand::kGoTo, {{"Frame", "6"}}};
  ASSERT_EQ(load({{1, {playTo("30"), loop, goTo}}}), 0);
  host.hasElement = false;
  // getAnimation now answers null. Three commands take three steps, and the PlayLoop does not hold
  // the sequence up.
  KtUIAnimSequenceList::startSequence(list, host, 1);
  EXPECT_EQ(KtUIAnimSequenceList::step(list, host, 0.1f), 0);
  EXPECT_EQ(KtUIAnimSequenceList::step(list, host, 0.1f), 0);
  EXPECT_EQ(KtUIAnimSequenceList::step(list, host, 0.1f), -1);
}

TEST_F(UIAnimSequences, ReaderFaults) {
  {
    KtCaptureLog log;
    // An unknown command is not a load failure: it is skipped and logged by its id in hex, and the
    // wait after it is still loaded.
    ASSERT_EQ(load({{1, {{0x12345678u, {}}, wait("1")}}}), 0);
    EXPECT_EQ(list.getSequence(0).count, 1u) << "the unknown command leaves no gap";
    EXPECT_TRUE(log.contains("0x12345678")) << log.text();
  }
  const struct {
    const char* what;
    std::vector<Sequence> sequences;
    bool withList;
    KtErrorCode code;
  } cases[] = {
      {"no Sequences", {}, false, KtErr::kNoSuchEntry},
      {"a PlayTo without Frame", {{1, {wait("1"), {KtUIAnimCommand::kPlayTo, {}}}}}, true, KtErr::kNoSuchEntry},
      {"a PlayLoop without EndFrame", {{1, {{KtUIAnimCommand::kPlayLoop, {{"StartFrame", "1"}}}}}}, true,
       KtErr::kNoSuchEntry},
  };
  // list still holds the sequence loaded above when the first case runs, so the counts of 0 also
  // show that a failed load drops the earlier content.
  for (const auto& c : cases) {
    KtCaptureLog log;
    EXPECT_EQ(load(c.sequences, 30.0f, c.withList), c.code) << c.what;
    EXPECT_EQ(list.getCount(), 0u) << c.what;
    EXPECT_EQ(pool.liveBlocks(), 0u) << c.what << ": everything built so far freed";
  }
}

TEST_F(UIAnimSequences, EveryAllocationFailureLeavesAnEmptyList) {
  // n is the allocation to refuse. It grows until load finishes without meeting the refusal, so
  // every allocation load makes has been refused once and the test needs no fixed count of them.
  for (int64_t n = 0;; ++n) {
    pool.failAt(n);
    KtCaptureLog log;
    const KtErrorCode code = load({{1, {wait("1"), playTo("2")}}, {2, {wait("3")}}});
    if (!pool.injected()) {
      EXPECT_EQ(code, 0);
      list.release();
      EXPECT_EQ(pool.liveBlocks(), 0u);
      pool.failAt(KtFailingPool::kNever);  // resets the counts: nothing may be live here
      break;
    }
    EXPECT_EQ(code, KtErr::kNoMemory) << n;
    EXPECT_EQ(list.getCount(), 0u);
    EXPECT_EQ(pool.liveBlocks(), 0u) << n;
  }
}
} // namespace
