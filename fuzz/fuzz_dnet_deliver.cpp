// Messages a host sends to a channel: listen and ready requests unpacked with protobuf-c
// through the channel's allocator, everything else queued and received.
#include "base/core/memory/kt_memory_heap.h"
#include "devtools/kt_dnet_channel.h"
#include "devtools/kt_dnet_queue.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const char* const kNames[] = {"q.f.lstn", "q.f.rdy", "q.edit.get", "stat.connected"};

// Input: records of {name index byte, length byte, payload}, the last one cut short by the end.
void deliverAll(KtDnetChannel& channel, const uint8_t* data, size_t size) {
  size_t at = 0;
  while (at + 2 <= size) {
    const char* name = kNames[data[at] % 4];
    size_t length = data[at + 1];
    at += 2;
    if (length > size - at) length = size - at;
    KtDnetBuffer buffer;
    buffer.data = const_cast<uint8_t*>(data + at);
    buffer.size = static_cast<uint32_t>(length);
    (void)channel.deliver(KtDnetHeader(name, "fuzz"), buffer);
    at += length;
  }
}

void drain(KtDnetQueue* queue) {
  uint8_t out[64];
  for (;;) {
    KtDnetHeader header;
    KtDnetBuffer buffer;
    buffer.data = out;
    buffer.size = sizeof(out);
    const KtErrorCode code = queue->pop(header, buffer, 0);
    if (code == KtErr::kBufferTooSmall) {
      queue->clear();
      break;
    }
    if (code != 0) break;
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static uint8_t area[0x10000];
  KtMemoryHeap heap(area, sizeof(area), KtPoolParams("fuzz"));
  {
    KtDnetChannel channel("Fuzz", &heap, 4, 2048, 1024, "f.rdy", "q.f.rdy", "r.f.rdy", "q.f.lstn", "r.f.lstn");
    channel.getSendQueue()->setStoring(true);
    channel.getReceiveQueue()->setStoring(true);
    deliverAll(channel, data, size);
    if (channel.getListeners() < 0) abort();
    drain(channel.getReceiveQueue());
    drain(channel.getSendQueue());
  }
  if (heap.getUsedBlockCount() != 0) abort();  // unpacked requests are always freed
  return 0;
}
