// Animation sequences of the UI: lists of commands read from a "UIXA" value package (play to a
// frame, loop a range, jump, wait, fire an event pin) and the stepping that runs them.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtIAllocPool;
class KtUIAnimationManager;
class KtUIAnimationPlayer;
class KtValuePackage;

// The animation node as the commands see it.
class KtIUIAnimHost {
public:
  virtual ~KtIUIAnimHost() = default;
  // The player of the default element's first animation; null without element or clip.
  virtual KtUIAnimationPlayer* getAnimation() = 0;
  virtual KtUIAnimationManager* getAnimationManager() = 0;
  virtual void emitSignal(uint32_t hash) = 0;

  int32_t sequenceIndex = -1;  // -1: no sequence runs
  int32_t commandIndex = -1;   // -1: the sequence has not started a command
  float waitTimer = 0.0f;
};

class KtUIAnimCommand {
public:
  static constexpr uint32_t kPlayTo = 0xCA554C3Eu;
  static constexpr uint32_t kPlayLoop = 0xB4D4FF75u;
  static constexpr uint32_t kGoTo = 0x7C85E1DEu;
  static constexpr uint32_t kWait = 0x7C8E6F1Au;
  static constexpr uint32_t kEvent = 0x0D220BE7u;
  static constexpr float kFramesPerSecond = 60.0f;  // whatever the list's "FrameRate" says

  virtual ~KtUIAnimCommand() = default;
  virtual void start(KtIUIAnimHost& host) = 0;
  // True once the command has finished.
  virtual bool update(KtIUIAnimHost& host, float seconds) = 0;
};

struct KtUIAnimSequence {
  KtUIAnimCommand** commands = nullptr;
  uint32_t count = 0;
  uint32_t id = 0;
};

class KtUIAnimSequenceList {
public:
  KtUIAnimSequenceList() = default;
  ~KtUIAnimSequenceList() { release(); }
  KtUIAnimSequenceList(const KtUIAnimSequenceList&) = delete;
  KtUIAnimSequenceList& operator=(const KtUIAnimSequenceList&) = delete;

  // Reads a bound "UIXA" package. A missing "Sequences", "Commands" or "Parameters" or a
  // missing parameter answers its code (9 when it was memory: reported); the list is then
  // empty. A command of an unknown id is dropped with a log line.
  [[nodiscard]] KtErrorCode load(KtIAllocPool* pool, const KtValuePackage& package);
  void release();
  // The first sequence of the id; -1 when none.
  int32_t findSequence(uint32_t id) const;
  // Steps the host's sequence by seconds: -1 when it has just ended; otherwise the running
  // command's answer (0) or 0 after a start.
  static int32_t step(const KtUIAnimSequenceList& list, KtIUIAnimHost& host, float seconds);
  // "startSequence": the sequence replaces any running one and its first command starts now.
  static void startSequence(const KtUIAnimSequenceList& list, KtIUIAnimHost& host, uint32_t id);

  uint32_t getCount() const { return m_count; }
  const KtUIAnimSequence& getSequence(uint32_t i) const { return m_sequences[i]; }
  float getFrameRate() const { return m_frameRate; }
  uint32_t getAnimId() const { return m_animId; }

private:
  KtIAllocPool* m_pool = nullptr;
  uint32_t m_count = 0;
  KtUIAnimSequence* m_sequences = nullptr;
  float m_frameRate = 0.0f;
  uint32_t m_animId = 0;
};
