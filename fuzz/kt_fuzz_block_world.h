// The small physics world the cooked-block fuzz targets build their geometries in, and the
// block copy they hand over.
#pragma once

#include "base/core/memory/kt_memory_system.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_world.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

inline KtPhysicsWorld* ktFuzzBlockWorld() {
  static KtPhysicsWorld* instance = [] {
    KtPhysicsWorldDesc desc;
    desc.heap = &KtMemorySystem::getDefault();
    desc.objectHeap = desc.heap;
    desc.maxLargeGeoms = 4;
    desc.maxSmallGeoms = 0;
    desc.maxRigidBodies = 0;
    desc.maxConstraints = 0;
    desc.maxFixedObjects = 1;
    auto* w = new KtPhysicsWorld(desc);
    if (w->init(desc) != 0) __builtin_trap();
    return w;
  }();
  return instance;
}

// Assets keep blocks aligned; the copy is exactly as long as the input, so a read past it is
// caught. desc points at it.
inline std::unique_ptr<uint8_t[]> ktFuzzBlockCopy(const uint8_t* data, size_t size, KtPhysicsGeometryDesc& desc) {
  std::unique_ptr<uint8_t[]> block(new uint8_t[size > 0 ? size : 1]);
  memcpy(block.get(), data, size);
  desc.typeParams.p[0] = block.get();
  desc.typeParams.u[2] = static_cast<uint32_t>(size);
  return block;
}
