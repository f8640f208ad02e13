// Sound tests: a sound data folder of their own, eight measured kit pools, a module heap, and the
// sound system started over the host kit stand-in (its callback thread runs).
#pragma once

#include "base/core/memory/kt_locked_pool.h"
#include "base/core/memory/kt_memory_heap.h"
#include "base/sync/kt_signal.h"
#include "platform/host/kt_sound_kit.h"
#include "world/audio/kt_kit_sound_system.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using KtTestHeap = KtLockedPool<KtMemoryHeap>;

// A heap over its own buffer, measured by the tests.
struct KtTestHeapBlock {
  explicit KtTestHeapBlock(const char* name, uint32_t size = 1024 * 1024)
      : buffer(size), heap(buffer.data(), size, KtPoolParams(name)) {}
  std::vector<uint8_t> buffer;
  KtTestHeap heap;
};

// Waits for bank completions: their codes arrive on the kit's thread.
struct KtBankWaiter {
  KtSignal signal{true, false};
  std::atomic<int32_t> code{-1};
  std::atomic<uint32_t> calls{0};
  void onDone(KtErrorCode result, uint32_t, uint32_t) {
    code = result;
    ++calls;
    (void)signal.set();  // an auto-reset signal always sets
  }
  KtSoundBankCallback callback() { return KtSoundBankCallback::fromMember(this, &KtBankWaiter::onDone); }
  bool wait() { return signal.wait(5000) == 0; }
};

class KtSoundTest : public ::testing::Test {
protected:
  static constexpr const char* kPoolNames[KtSoundPool::kCount] = {
      "GENERAL", "STREAM_MANAGER", "STREAM_IO", "DEFAULT", "MONITOR_QUEUE", "MONITOR", "LE_DEFAULT", "COMMUNICATION"};

  void SetUp() override {
    root = std::filesystem::temp_directory_path() /
           ("kova_sound_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    writeBank("Init");
    for (uint32_t i = 0; i < KtSoundPool::kCount; ++i) {
      pools.push_back(std::make_unique<KtTestHeapBlock>(kPoolNames[i]));
      poolList[i] = &pools.back()->heap;
    }
    basePath = root.string() + "/";
    config.allocator = &module.heap;
    config.pools = poolList;
    config.basePath = basePath.c_str();
    config.language = "";
    config.kitName = "host";
    KtSoundSystem::setFactoryAllocator(&module.heap);
  }

  void TearDown() override {
    KtSoundSystem::destroy(system);
    for (uint32_t i = 0; i < KtSoundPool::kCount; ++i) EXPECT_EQ(poolList[i]->getUsedSize(), 0u) << kPoolNames[i];
    EXPECT_EQ(module.heap.getUsedSize(), 0u) << "module heap";
    std::filesystem::remove_all(root);
  }

  // A valid bank: its header and a few bytes.
  void writeBank(const std::string& name, const std::string& folder = "", const std::string& magic = "BKHD") {
    std::filesystem::create_directories(root / folder);
    std::ofstream out(root / folder / (name + ".bnk"), std::ios::binary);
    out << magic << std::string(12, '\0') << name;
  }
  void writeFile(const std::string& relative, const std::string& text) {
    std::filesystem::create_directories((root / relative).parent_path());
    std::ofstream out(root / relative, std::ios::binary);
    out << text;
  }

  // The kit system; fails the test when the do-nothing system came instead.
  KtKitSoundSystem* start() {
    system = KtSoundSystem::create(config);
    if (system == nullptr || !system->isKit()) {
      ADD_FAILURE() << "the kit did not start";
      return nullptr;
    }
    return static_cast<KtKitSoundSystem*>(system);
  }
  KtSoundKit* kit() { return static_cast<KtKitSoundSystem*>(system)->kit(); }

  std::filesystem::path root;
  std::string basePath;
  std::vector<std::unique_ptr<KtTestHeapBlock>> pools;
  KtIAllocPool* poolList[KtSoundPool::kCount] = {};
  KtTestHeapBlock module{"VYR_AUDIO_MODULE"};
  KtSoundSystemConfig config;
  KtSoundSystem* system = nullptr;
};
