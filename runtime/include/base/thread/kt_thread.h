// The engine's worker thread: its OS thread lives as long as the object and runs one
// entry function at a time, handed over with start and watched through the thread's waitable.
#pragma once

#include "base/sync/kt_mutex.h"
#include "base/sync/kt_signal.h"
#include "base/thread/kt_thread_info.h"

#include <cstdint>

// The body of one run; returns when it is done or its stop signal fires.
using KtThreadEntry = int32_t (*)(KtSignal* stopSignal, int32_t argument);
// Makes (or, at exit, clears) a graphics context sharing the main thread's resources.
using KtThreadContextHook = void (*)();

class KtThread : public KtWaitable {
public:
  enum State : int32_t { kIdle = 0, kRunning = 1, kStopRequested = 2, kExiting = 3 };
  static constexpr uint32_t kDefaultStackSize = 0x10000;
  // The least native stack a thread gets, whatever it asked for: a failure on any thread is
  // logged through stdio (and, in the check build, the sanitizers' deeper frames), which a
  // 32 KiB stack does not hold. The asked size is still what getStackSize answers.
  static constexpr uint32_t kMinNativeStackSize = 0x40000;
  // The thread given its own graphics context through the context hooks.
  static constexpr const char* kUpdateTaskName = "Update Task";

  // "Vosk Thread" with the default stack.
  KtThread();
  // Name copied bounded to 32 bytes; stackSize 0 means the default.
  KtThread(const char* name, uint32_t stackSize);
  // Asks the thread to exit and joins it; blocks while an entry is still running.
  ~KtThread() override;

  // Waits for the current run to finish (the finished signal, manual-reset).
  [[nodiscard]] KtErrorCode wait(uint32_t timeoutMs) override { return m_finishedSignal.wait(timeoutMs); }
  void getWaitHandle(KtWaitHandle& out) const override { m_finishedSignal.getWaitHandle(out); }
  bool isWaitHandle(const KtWaitHandle& other) const override { return m_finishedSignal.isWaitHandle(other); }

  // 37 unless idle; 35 when the system thread could not be created.
  [[nodiscard]] KtErrorCode start(KtThreadEntry entry, int32_t argument);
  // Running becomes stop-requested (stop signal set); 37 when already stopping; 0 when idle.
  [[nodiscard]] KtErrorCode requestStop();
  int32_t getState();
  int32_t getExitCode();
  // Level 0 (lowest) to 6 onto the round-robin policy's range.
  [[nodiscard]] KtErrorCode setPriority(int level);
  int getPriority() const { return 3; }
  uint64_t getNativeId() const { return m_nativeHandle; }
  const char* getName() const { return m_info.name; }
  uint32_t getStackSize() const { return m_stackSize; }
  // No core affinity on this platform.
  [[nodiscard]] KtErrorCode setCore(int) { return 0; }
  void getOwnHandle(KtWaitHandle& out) const { out = m_handle; }

  // The priority for level within [min, max] (integer steps of sixths).
  static int mapPriority(int level, int min, int max);
  // The calling thread's record; one named "Unnamed" with id -1 is made on first ask.
  static KtThreadInfo* getCurrentInfo();
  static void setCurrentName(const char* name);
  static uint64_t getCurrentNativeId();
  // Hooks the "Update Task" thread calls at its start and at its exit (null: none).
  static void setContextHooks(KtThreadContextHook attach, KtThreadContextHook detach);

private:
  void construct(const char* name, uint32_t stackSize);
  [[nodiscard]] KtErrorCode createNative();
  void joinNative();
  static void* body(void* self);
  int32_t runLoop();

  uint64_t m_nativeHandle = 0;
  KtMutex m_mutex;
  int32_t m_state = kIdle;
  int32_t m_exitCode = 0;
  KtSignal m_startSignal{true, false};
  KtSignal m_stopSignal{true, false};
  KtSignal m_finishedSignal{false, false};
  KtThreadEntry m_entry = nullptr;
  int32_t m_argument = 0;
  uint32_t m_stackSize = kDefaultStackSize;
  KtThreadInfo m_info;
};
