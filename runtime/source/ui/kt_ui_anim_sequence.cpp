// The five sequence commands, the "UIXA" reader and the stepping of a running sequence.
#include "ui/kt_ui_anim_sequence.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "ui/kt_ui_animation_player.h"
#include "ui/kt_ui_node_record.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
float seconds(uint32_t frame) { return static_cast<float>(frame) / KtUIAnimCommand::kFramesPerSecond; }

// Times and looping must be set before this call, because the manager's start derives the
// direction from the end time and the current time.
void play(KtIUIAnimHost& host, KtUIAnimationPlayer* player) {
  if (KtUIAnimationManager* manager = host.getAnimationManager()) manager->start(player);
}

// Finished when there is nothing to play or the player has stopped.
bool finished(KtIUIAnimHost& host) {
  KtUIAnimationPlayer* player = host.getAnimation();
  return player == nullptr || !player->isMoving();
}

// A command is started once and then polled through update until it returns true. Anything that
// changes while it runs is kept in the host or its player, not in the command, so one loaded list
// can drive several hosts.
class KtUIAnimPlayTo final : public KtUIAnimCommand {
public:
  explicit KtUIAnimPlayTo(uint32_t frame) : m_frame(frame) {}
  void start(KtIUIAnimHost& host) override {
    KtUIAnimationPlayer* player = host.getAnimation();
    if (player == nullptr) return;
    // A frame before the player's current time makes it play backwards to that frame. Without a
    // player nothing starts, and the first update already reports the command finished.
    player->setEndTime(seconds(m_frame));
    player->setLooping(false);
    play(host, player);
  }
  bool update(KtIUIAnimHost& host, float) override { return finished(host); }

private:
  uint32_t m_frame;
};

class KtUIAnimPlayLoop final : public KtUIAnimCommand {
public:
  KtUIAnimPlayLoop(uint32_t startFrame, uint32_t endFrame) : m_start(startFrame), m_end(endFrame) {}
  void start(KtIUIAnimHost& host) override {
    KtUIAnimationPlayer* player = host.getAnimation();
    if (player == nullptr) return;
    // The loop start is only where playback jumps to after passing the end; the first pass runs
    // from the player's current time.
    player->setLoopStart(seconds(m_start));
    player->setEndTime(seconds(m_end));
    player->setLooping(true);
    play(host, player);
  }
  // A looping player wraps at its end instead of stopping, so the sequence stays on this command
  // until something else stops the player or moves the host's index.
  bool update(KtIUIAnimHost& host, float) override { return finished(host); }

private:
  uint32_t m_start;
  uint32_t m_end;
};

class KtUIAnimGoTo final : public KtUIAnimCommand {
public:
  explicit KtUIAnimGoTo(uint32_t frame) : m_frame(frame) {}
  void start(KtIUIAnimHost& host) override {
    // Only moves the time; the player is not handed to the manager, so a stopped one is not set
    // going by this command.
    if (KtUIAnimationPlayer* player = host.getAnimation()) player->setTime(seconds(m_frame));
  }
  bool update(KtIUIAnimHost&, float) override { return true; }

private:
  uint32_t m_frame;
};

class KtUIAnimWait final : public KtUIAnimCommand {
public:
  explicit KtUIAnimWait(float time) : m_time(time) {}
  void start(KtIUIAnimHost& host) override { host.waitTimer = m_time; }
  bool update(KtIUIAnimHost& host, float elapsed) override {
    // The unclamped rest decides the end. A wait of 0.5 stepped by 0.2 leaves 0.3, then 0.1, and
    // ends on the third update; the 0.1 overshoot is not passed on to the next command. A time of
    // zero or less ends on the first update.
    const float left = host.waitTimer - elapsed;
    host.waitTimer = std::max(left, 0.0f);
    return left <= 0.0f;
  }

private:
  float m_time;
};

class KtUIAnimEvent final : public KtUIAnimCommand {
public:
  explicit KtUIAnimEvent(uint32_t hash) : m_hash(hash) {}
  // The signal goes out as the command starts; the next step finds it done and moves on.
  void start(KtIUIAnimHost& host) override { host.emitSignal(m_hash); }
  bool update(KtIUIAnimHost&, float) override { return true; }

private:
  uint32_t m_hash;
};

// Parameters are texts; a number that does not read is 0.
KtErrorCode readFrame(const KtUINodeRecord& parameters, const char* key, uint32_t& out) {
  char text[32];
  if (KtErrorCode code = parameters.readText(key, text, sizeof text)) return code;
  // Reading stops at the first character that is not a digit, so "12.5" gives frame 12.
  out = static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
  return 0;
}

// The command of the id, or null: code 0 for an id of no kind, else the failure.
KtErrorCode makeCommand(KtIAllocPool* pool, uint32_t id, const KtUINodeRecord& parameters, KtUIAnimCommand*& out) {
  out = nullptr;
  uint32_t a = 0;
  uint32_t b = 0;
  char text[64];
  KtErrorCode code = 0;
  switch (id) {
  case KtUIAnimCommand::kPlayTo:
    if ((code = readFrame(parameters, "Frame", a)) == 0) out = ktPoolNew<KtUIAnimPlayTo>(pool, a);
    break;
  case KtUIAnimCommand::kPlayLoop:
    // The short circuit keeps the first failure in code; the end frame is not read once the start
    // frame has failed.
    if ((code = readFrame(parameters, "StartFrame", a)) == 0 && (code = readFrame(parameters, "EndFrame", b)) == 0)
      out = ktPoolNew<KtUIAnimPlayLoop>(pool, a, b);
    break;
  case KtUIAnimCommand::kGoTo:
    if ((code = readFrame(parameters, "Frame", a)) == 0) out = ktPoolNew<KtUIAnimGoTo>(pool, a);
    break;
  case KtUIAnimCommand::kWait:
    if ((code = parameters.readText("Time", text, sizeof text)) == 0)
      out = ktPoolNew<KtUIAnimWait>(pool, std::strtof(text, nullptr));
    break;
  case KtUIAnimCommand::kEvent:
    if ((code = parameters.readText("EventPinId", text, sizeof text)) == 0)
      out = ktPoolNew<KtUIAnimEvent>(pool, KtHash::djb2(text));
    break;
  default:
    // Returns ahead of the null check below, which would report an unknown id as a lack of memory.
    return 0;
  }
  if (code != 0) return code;
  KT_FAIL_IF(out == nullptr, KtErr::kNoMemory, "UI: no room for an animation command");
  return 0;
}

// Fills the sequence in place and cleans up nothing on failure: load releases the whole list,
// including the commands stored so far.
KtErrorCode readSequence(KtIAllocPool* pool, const KtUINodeRecord& record, KtUIAnimSequence& out) {
  (void)record.readU32("SequenceId", out.id);
  KtValuePackageSection commands;
  if (KtErrorCode code = record.openList("Commands", commands)) return code;
  const uint32_t n = KtUINodeRecord::countOf(commands);
  if (n == 0) return 0;
  // Sized for every listed command. Dropped ones leave unset slots at the end, so readers must go
  // by out.count and not by n.
  out.commands = static_cast<KtUIAnimCommand**>(pool->allocateAligned(n * sizeof(KtUIAnimCommand*), 8));
  KT_FAIL_IF(out.commands == nullptr, KtErr::kNoMemory, "UI: no room for %u animation commands", n);
  for (uint32_t i = 0; i < n; ++i) {
    KtUINodeRecord item;
    KtUINodeRecord parameters;
    uint32_t id = 0;
    if (KtErrorCode code = KtUINodeRecord::itemOf(commands, i, item)) return code;
    (void)item.readU32("CommandId", id);
    if (KtErrorCode code = item.openRecord("Parameters", parameters)) return code;
    KtUIAnimCommand* command = nullptr;
    if (KtErrorCode code = makeCommand(pool, id, parameters, command)) return code;
    // A gap would be a command that step calls through a null pointer.
    if (command == nullptr) {
      KtLog::warning("UI", "UI: animation command 0x%08x of sequence %u is of no known kind; dropped", id, out.id);
      continue;
    }
    // The count grows only with a stored command, so release never deletes an unset slot.
    out.commands[out.count++] = command;
  }
  return 0;
}
} // namespace

// Loads all or nothing: one unreadable sequence or command empties the whole list, while a command
// of unknown kind is merely dropped.
KtErrorCode KtUIAnimSequenceList::load(KtIAllocPool* pool, const KtValuePackage& package) {
  // Must come before m_pool changes, since the old commands and arrays go back to the pool they
  // came from.
  release();
  m_pool = pool;
  const KtUINodeRecord root(package.root());
  double frameRate = 0.0;
  (void)root.readNumber("FrameRate", frameRate);
  m_frameRate = static_cast<float>(frameRate);
  (void)root.readU32("AnimId", m_animId);
  KtValuePackageSection sequences;
  KtErrorCode code = root.openList("Sequences", sequences);
  const uint32_t n = code == 0 ? KtUINodeRecord::countOf(sequences) : 0;
  if (code == 0 && n > 0) {
    m_sequences = static_cast<KtUIAnimSequence*>(pool->allocateAligned(n * sizeof(KtUIAnimSequence), 8));
    if (m_sequences == nullptr) code = KT_FAIL(KtErr::kNoMemory, "UI: no room for %u animation sequences", n);
  }
  for (uint32_t i = 0; code == 0 && i < n; ++i) {
    // The memory is raw, so the sequence gets its empty state before m_count covers it; otherwise
    // release would follow garbage pointers after a failed read.
    new (&m_sequences[i]) KtUIAnimSequence{};
    m_count = i + 1;  // what release must free
    KtUINodeRecord item;
    code = KtUINodeRecord::itemOf(sequences, i, item);
    if (code == 0) code = readSequence(pool, item, m_sequences[i]);
  }
  if (code == 0) return 0;
  KtLog::warning("UI", "UI: animation package %u not read (code %d)", m_animId, code);
  release();
  return code;
}

// Frees from the inside out: commands, their pointer array, then the sequences. The pointer and
// count are reset, so a second call does nothing.
void KtUIAnimSequenceList::release() {
  for (uint32_t i = 0; i < m_count; ++i) {
    KtUIAnimSequence& s = m_sequences[i];
    for (uint32_t c = 0; c < s.count; ++c) ktPoolDelete(m_pool, s.commands[c]);
    if (s.commands != nullptr) ktPoolFree(m_pool, s.commands);
    s = {};
  }
  if (m_sequences != nullptr) ktPoolFree(m_pool, m_sequences);
  m_sequences = nullptr;
  m_count = 0;
}

// With duplicate ids the first sequence wins.
int32_t KtUIAnimSequenceList::findSequence(uint32_t id) const {
  for (uint32_t i = 0; i < m_count; ++i)
    if (m_sequences[i].id == id) return static_cast<int32_t>(i);
  return -1;
}

// Returns 0 while the sequence runs and -1 once it has ended or when none is selected. A call
// starts at most one command, and that command gets its first update in the next call. With
// command 0 done, for example, this call starts command 1 and leaves its update for later.
int32_t KtUIAnimSequenceList::step(const KtUIAnimSequenceList& list, KtIUIAnimHost& host, float seconds) {
  if (host.sequenceIndex < 0 || static_cast<uint32_t>(host.sequenceIndex) >= list.m_count) return -1;
  const KtUIAnimSequence& sequence = list.m_sequences[host.sequenceIndex];
  int32_t next = 0;
  // A negative command index means nothing has started yet, so next stays 0 and no update is made.
  if (host.commandIndex >= 0) {
    const int32_t current = host.commandIndex;
    const bool done = sequence.commands[current]->update(host, seconds);
    if (done) {
      next = current + 1;
    } else if (host.commandIndex == current) {
      // Still running and the index untouched: nothing to start this time.
      return 0;
    } else {
      next = current;  // the command moved the index: it starts again
    }
  }
  // Reached after the last command and also by a sequence with no commands, which therefore ends
  // as soon as it is started.
  if (static_cast<uint32_t>(next) >= sequence.count) {
    host.commandIndex = -1;
    host.sequenceIndex = -1;
    return -1;
  }
  sequence.commands[next]->start(host);
  host.commandIndex = next;
  return 0;
}

void KtUIAnimSequenceList::startSequence(const KtUIAnimSequenceList& list, KtIUIAnimHost& host, uint32_t id) {
  // An unknown id stores -1, which also ends the sequence that was running on this host.
  host.sequenceIndex = list.findSequence(id);
  host.commandIndex = -1;
  // Starts the first command at once instead of at the next step. The elapsed time of 0 is not
  // used, because the index of -1 skips the update.
  if (host.sequenceIndex >= 0) (void)step(list, host, 0.0f);
}
