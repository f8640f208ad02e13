// A script component's network state over arbitrary bits: restored into the environment's
// "store" (or refused), then written back out.
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_bit_reader.h"
#include "base/io/kt_bit_stream.h"
#include "base/io/kt_bit_writer.h"
#include "base/value/kt_short_name.h"
#include "logic/script/kt_script_component.h"
#include "script/kt_script_context.h"
#include "world/kt_component_init_context.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  KtScriptContextList contexts(pool);
  KtScriptContext* context = KtScriptContext::create(contexts, 0, nullptr);
  if (context == nullptr || context->open() != 0) return 0;
  KtScriptComponent component(context, {});
  component.name = KtShortName("Script");
  KtComponentInitContext ctx(pool);
  KtComponentAssetResolver assets(nullptr);
  if (ctx.setName("fuzz") != 0) return 0;
  (void)component.initialise(ctx, assets);  // 87: no asset, an empty environment all the same
  KtBitStream in;
  KtBitReader::init(in, data, static_cast<uint32_t>(size * 8));
  (void)component.readNetState(in);
  std::vector<uint8_t> buffer(4096);
  KtBitStream out;
  KtBitWriter::init(out, buffer.data(), static_cast<uint32_t>(buffer.size()), true);
  (void)component.writeNetState(out);
  return 0;
}
