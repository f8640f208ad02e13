// Test support for visibility: a scene of a view with its own draw-item list and command buffer,
// and a frustum that cuts nothing.
#pragma once

#include "render/kt_render_pipeline.h"
#include "render/kt_rn_visibility.h"

#include <cstring>
#include <vector>

// A scene of the view with its own draw-item list and command buffer.
struct TestScene {
  TestScene(uint32_t items, uint32_t bytes) : storage(items), buffer(bytes) {
    list.capacity = items;
    list.items = storage.data();
    list.countAddress = &list.count;
    scb.block = buffer.data();
    scb.capacity = bytes;
    scb.offsetAddress = &scb.offset;
    record.scb = &scb;
    std::memset(record.groupMask, 0xff, sizeof(record.groupMask));
  }
  void clear() {
    list.count.store(0);
    scb.offset.store(0);
  }
  std::vector<KtRnDrawItem> storage;
  std::vector<uint8_t> buffer;
  KtRnDrawItemList list;
  KtRnSceneSCB scb;
  KtRnSceneRecord record;
};

// Every plane 10,000 units out: nothing is cut.
inline KtFrustum openFrustum() {
  KtFrustum f;
  const KtVector4 planes[6] = {{1, 0, 0, 1e4f}, {-1, 0, 0, 1e4f}, {0, 1, 0, 1e4f},
                               {0, -1, 0, 1e4f}, {0, 0, 1, 1e4f}, {0, 0, -1, 1e4f}};
  for (int i = 0; i < 6; ++i) f.planes[i] = planes[i];
  return f;
}

