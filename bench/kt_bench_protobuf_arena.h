// A bump arena for protobuf-c's unpacking in the message benchmarks: the reference's memory comes
// from here and the whole arena is dropped per round, so the anchor pays no malloc.
#pragma once

#include <protobuf-c/protobuf-c.h>

#include <cstddef>
#include <cstdint>

struct KtBenchProtobufArena {
  alignas(16) uint8_t bytes[8192];
  size_t used = 0;
  static void* alloc(void* self, size_t size) {
    KtBenchProtobufArena* a = static_cast<KtBenchProtobufArena*>(self);
    size = (size + 15) & ~size_t(15);
    if (a->used + size > sizeof(a->bytes)) return nullptr;
    void* p = a->bytes + a->used;
    a->used += size;
    return p;
  }
  static void release(void*, void*) {}
  ProtobufCAllocator allocator() { return {&alloc, &release, this}; }
};
