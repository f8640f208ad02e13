// Action-map documents over arbitrary bytes, through both readers: the module path's reader
// (text XML or its compact binary form) and the "ACTM" asset's text reader.
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_reader.h"
#include "logic/input/kt_action_map_asset.h"
#include "logic/input/kt_input_system.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1u << 16) return 0;
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  KtInputSystem system(pool);
  KtMemoryReadStream stream(data, static_cast<uint32_t>(size));
  KtXmlReader reader(&stream, pool, 4096);
  (void)system.loadActionMaps(reader);
  KtActionMapAssetFactory factory(pool, pool, &system);
  const KtDSTDataBuffer block{const_cast<uint8_t*>(data), static_cast<uint32_t>(size)};
  KtDSTAsset* asset = factory.createAsset(&block, nullptr, nullptr, nullptr);
  // The maps loaded by both paths must be usable: a player takes each in turn.
  uint32_t player = 0;
  if (system.addPlayer(player) == 0)
    for (uint32_t i = 0; i < system.getActionMapCount(); ++i) {
      (void)system.setActionMap(player, system.getActionMapName(i));
      (void)system.updateActions();
    }
  factory.destroyAsset(asset, nullptr);
  return 0;
}
