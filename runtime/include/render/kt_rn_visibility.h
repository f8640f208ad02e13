// What the frame hands each frame participant per view: the view block, the scenes' records and
// draw-item lists, and the job list their visibility jobs go on.
#pragma once

#include "base/math/kt_frustum.h"
#include "base/math/kt_matrix4.h"

#include <atomic>
#include <cstdint>

class KtIAllocPool;
class KtJobCommandList;
struct KtRenderPipelineScene;
struct KtRnSceneSCB;

// One thing to draw: its 64-bit sort key (low word first) and its command block.
struct KtRnDrawItem {
  uint32_t keyLow;
  uint32_t keyHigh;
  const void* commands;
  uint32_t size;

  uint64_t key() const { return uint64_t(keyHigh) << 32 | keyLow; }
};

// A scene's items of the frame; participants append from any job through the atomic count.
struct KtRnDrawItemList {
  uint32_t capacity = 0;
  KtRnDrawItem* items = nullptr;
  std::atomic<uint32_t>* countAddress = nullptr;
  KtIAllocPool* pool = nullptr;
  std::atomic<uint32_t> count{0};

  // False when the list is full: the item is dropped.
  bool append(const KtRnDrawItem& item) {
    const uint32_t at = count.fetch_add(1, std::memory_order_relaxed);
    if (at >= capacity) {
      count.fetch_sub(1, std::memory_order_relaxed);
      return false;
    }
    items[at] = item;
    return true;
  }
  uint32_t size() const {
    const uint32_t n = count.load(std::memory_order_acquire);
    return n < capacity ? n : capacity;
  }
};

struct alignas(16) KtRnViewBlock {
  KtFrustum frustum;
  KtMatrix4 viewProjection;
  KtMatrix4 view;
  KtVector4 viewpoint;  // the point-of-interest camera's position, w = 1
  uint32_t groupMask[4] = {};
  uint32_t viewpointIndex = 0;
  int32_t mainIndex = -1;
  uint32_t layerMask = 0;
  uint8_t pvs = 0;
  const void* pvsBits = nullptr;
  uint32_t pvsSize = 0;
  uint32_t sceneCount = 0;
};

struct KtRnSceneRecord {
  KtRnSceneSCB* scb = nullptr;
  uint32_t unused[2] = {};
  uint32_t groupMask[4] = {};
  uint32_t layerMask = 0;
  int32_t mainIndex = -1;
  uint32_t sortMode = 0;
  uint32_t sceneMask = 0;
};

struct KtRnVisibilityRequest {
  const KtRnViewBlock* view = nullptr;
  KtRnDrawItemList* const* lists = nullptr;  // one per scene of the view, in its order
  const KtRnSceneRecord* sceneRecords = nullptr;  // null when they could not be had
  uint32_t sceneRecordCount = 0;
  KtJobCommandList* jobs = nullptr;  // null without a job chain: work inline
  KtRenderPipelineScene* const* scenes = nullptr;
  uint32_t sceneCount = 0;
  // False when nothing will play the lists (a device that discards drawing): participants
  // then list and count their items without writing their commands.
  bool drawCommands = true;
};
