// Random "credits.txt" files through the credits scanner: every kept line lies inside the input,
// has a finite height in range and a text that fits a slot.
#include "frontend/credits_text.h"

#include "base/core/memory/kt_memory_system.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::vector<char> text(data, data + size);
  CreditsText credits(&KtMemorySystem::getDefault());
  if (credits.parse(text.data(), static_cast<uint32_t>(size)) != 0) return 0;
  char slot[CreditsText::kTextBytes];
  for (uint32_t i = 0; i < credits.getLineCount(); ++i) {
    const CreditsText::Line& line = credits.getLine(i);
    if (line.offset + line.length > size || line.length >= CreditsText::kTextBytes) std::abort();
    if (!std::isfinite(line.height) || line.height < 0.0f || line.height > CreditsText::kMaxHeight) std::abort();
    credits.copyText(i, slot);
  }
  return 0;
}
