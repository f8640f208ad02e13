// Scene-settings ("REND") data: the platform table read for "ios"; every accepted record must
// have its item counts within the record.
#include "world/render/kt_scene_settings_reader.h"
#include "render/kt_render_scene_settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> copy(data, data + size);  // exactly the bytes the asset holds
  KtSceneSettings settings;
  if (KtSceneSettingsReader::read(copy.empty() ? nullptr : copy.data(), static_cast<uint32_t>(copy.size()), "ios",
                                  settings) == 0 &&
      (settings.count8 > 8 || settings.count28 > 8))
    std::abort();
  return 0;
}
