// Random texts and tags through the UI's placeholder, bold and bracket rewriting and its number
// formats, into buffers and into shared strings (a pop-up's text): the input splits at the first
// zero byte into the text and a replacement; the last bytes pick the capacity and the number kind.
#include "ui/common/ui_common.h"

#include "base/core/memory/kt_memory_system.h"
#include "ui/framework/ui_requests.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find('\0');
  const std::string text = input.substr(0, cut);
  const std::string replacement = cut == std::string::npos ? std::string("[b]") : input.substr(cut + 1).c_str();
  const int32_t capacity = size > 0 ? 1 + data[size - 1] * 9 : 1;  // 1 to 2296 bytes
  std::string out(static_cast<size_t>(capacity) + 16, '#');
  char* buffer = out.data();
  const uint32_t hashes[3] = {177671u, 5861558u, size > 4 ? uint32_t(data[0]) << 24 | data[1] << 16 | data[2] << 8 | data[3] : 0u};
  const char* const texts[3] = {replacement.c_str(), nullptr, text.c_str()};
  UiCommon::substitutePlaceholder(text.c_str(), hashes[2], replacement.c_str(), buffer, capacity);
  UiCommon::substitutePlaceholders(text.c_str(), 3, hashes, texts, buffer, capacity);
  UiCommon::applyBoldMarkup(text.c_str(), buffer, capacity, replacement.c_str(), text.c_str());
  UiCommon::substituteBrackets(text.c_str(), replacement.c_str(), buffer, capacity);
  UiCommon::substituteBracketsPair(text.c_str(), replacement.c_str(), text.c_str(), buffer, capacity);
  UiCommon::insertStyledGlyph(text.c_str(), replacement.c_str(), buffer, capacity, text.c_str(), replacement.c_str());
  float value = 0.0f;
  if (size >= 4) std::memcpy(&value, data, 4);
  UiCommon::formatValue(buffer, capacity, value, size > 5 ? data[4] % 5 : 0);
  UiCommon::formatGroupedInteger(buffer, capacity, size > 8 ? uint32_t(data[5]) << 24 | data[6] << 16 | data[7] << 8 | data[8] : 0u);
  // nothing past the capacity, and always terminated within it
  if (out[static_cast<size_t>(capacity)] != '#' || std::strlen(buffer) >= static_cast<size_t>(capacity)) __builtin_trap();
  KtSharedString::setAllocator(&KtMemorySystem::getDefault());
  {
    KtSharedString shared;
    (void)UiCommon::substituteBracketsShared(text.c_str(), replacement.c_str(), shared);
    UiPopupRequest popup(0, nullptr, nullptr, 0, 0, 0, 0);
    (void)popup.text.assign(text.c_str());
    (void)popup.formatText(hashes[2], replacement.c_str());
    (void)popup.formatTextList(3, hashes, texts);
    (void)popup.applyBold(replacement.c_str(), text.c_str());
    if (popup.text.length() >= UiCommon::kWorkBuffer || shared.length() >= UiCommon::kWorkBuffer) __builtin_trap();
  }
  KtSharedString::setAllocator(nullptr);
  return 0;
}
