// The render side of a test's command channel: the services the factories register with and
// the processor that carries out the update side's commands when the test says.
#pragma once

#include "base/core/memory/kt_memory_system.h"
#include "render/kt_rn_command_channel.h"
#include "render/kt_rn_command_processor.h"
#include "render/kt_rn_services.h"

namespace track_test {

struct RenderCommands {
  // The render side's turn: the batch runs, then the destructions it asked for.
  void run() {
    channel.queue().swap();
    processor.processCommands();
    processor.destroyDeferred();
  }
  KtRnServices services{&KtMemorySystem::getDefault(), 8};
  KtRnCommandChannel channel{&KtMemorySystem::getDefault(), 64, 65536};
  KtRnCommandProcessor processor{&channel, &services};
};

} // namespace track_test
