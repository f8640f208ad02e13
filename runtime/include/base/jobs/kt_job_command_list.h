// Job-chain commands and the producer's writer over a command array.
#pragma once

#include <atomic>
#include <cstdint>

class KtJob;

// One command: a low word (an address with a tag in its low three bits, or a code) and a high
// word. The words are pointer-sized so that addresses fit. A producer overwrites an entry the
// interpreter may be reading with store (low, then high); the interpreter loads high, then low,
// so it sees the old command, the new one, or the new low word beside the old high word, which
// only a stall {18, 8} consults.
struct alignas(8) KtJobCommand {
  uintptr_t low = 0;
  uintptr_t high = 0;

  static constexpr uintptr_t kStallLow = 18, kStallHigh = 8;
  static constexpr uintptr_t kSignalLow = 0xFFFFFFF0u;
  static constexpr uintptr_t kSync = 2;
  static constexpr uintptr_t kPending = 7, kWaitForKick = 15, kNop = 23, kReturn = 119, kStop = 127;
  enum Tag : uintptr_t { kTagJob = 0, kTagJump = 1, kTagSync = 2, kTagGoto = 3, kTagCall = 4, kTagNop = 5,
                         kTagBatch = 6, kTagCode = 7 };

  void store(uintptr_t newLow, uintptr_t newHigh) {
    std::atomic_ref<uintptr_t>(low).store(newLow, std::memory_order_release);
    std::atomic_ref<uintptr_t>(high).store(newHigh, std::memory_order_release);
  }
  void load(uintptr_t& outLow, uintptr_t& outHigh) const {
    outHigh = std::atomic_ref<const uintptr_t>(high).load(std::memory_order_acquire);
    outLow = std::atomic_ref<const uintptr_t>(low).load(std::memory_order_acquire);
  }
};

// A batch command points at one of these: count consecutive jobs.
struct KtJobBatch {
  uint32_t count = 0;
  KtJob* jobs = nullptr;
};

class KtJobCommandList {
public:
  KtJobCommandList(KtJobCommand* commands, uint32_t capacity) : m_commands(commands), m_capacity(capacity) {}

  void addJob(const KtJob* job) { add(reinterpret_cast<uintptr_t>(job) & ~uintptr_t{7}, 0); }
  void addNop() { add(0, 0); }
  void addSync() { add(KtJobCommand::kSync, 0); }
  // The entry's address, so the producer can overwrite it later (then KtIJobChain::releaseStall).
  KtJobCommand* addStall() { return add(KtJobCommand::kStallLow, KtJobCommand::kStallHigh); }
  void addReturn() { add(KtJobCommand::kReturn, 0); }
  KtJobCommand* addCommand(uintptr_t low, uintptr_t high) { return add(low, high); }

  KtJobCommand* getCommands() const { return m_commands; }
  uint32_t getCapacity() const { return m_capacity; }
  uint32_t getCount() const { return m_count; }

private:
  // The capacity is the producer's to respect; writing past it is a programmer error.
  KtJobCommand* add(uintptr_t low, uintptr_t high);

  KtJobCommand* m_commands;
  uint32_t m_capacity;
  uint32_t m_count = 0;
};
