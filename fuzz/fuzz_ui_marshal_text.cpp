// The marshals' text paths over package data: a format string is checked for each kind and,
// when accepted, printed with a value of that kind; a markup template is filled from named
// items. Input: format, template, then item name and text pairs, separated by NUL bytes.
#include "base/core/memory/kt_memory_system.h"
#include "ui/kt_shared_string.h"
#include "ui/kt_ui_marshal.h"
#include "ui/kt_ui_marshal_text.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {
class Item final : public KtUIMarkupItem {
public:
  explicit Item(std::string itemText) : text(std::move(itemText)) {}
  void writeText(KtSharedString& out) const override { (void)out.assign(text.c_str()); }
  std::string text;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1u << 15) return 0;
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) parts.emplace_back();
    else parts.back() += char(data[i]);
  }
  KtSharedString::setAllocator(&KtMemorySystem::getDefault());
  using KtUIMarshalText::Argument;
  const std::string& format = parts[0];
  KtSharedString out;
  if (KtUIMarshalText::acceptsFormat(format.c_str(), Argument::kUnsigned)) (void)out.format(format.c_str(), 4294967295u);
  if (KtUIMarshalText::acceptsFormat(format.c_str(), Argument::kSigned)) (void)out.format(format.c_str(), -2147483647 - 1);
  if (KtUIMarshalText::acceptsFormat(format.c_str(), Argument::kFloating)) (void)out.format(format.c_str(), -1.0e308);
  std::vector<Item> items;
  items.reserve(parts.size() / 2);
  for (size_t i = 2; i + 1 < parts.size(); i += 2) {
    items.emplace_back(parts[i + 1]);
    (void)items.back().name.assign(parts[i].c_str());
  }
  std::vector<KtUIMarkupItem*> pointers;
  for (Item& item : items) pointers.push_back(&item);
  const KtUIMarkupSource source{pointers.data(), pointers.data() + pointers.size()};
  if (parts.size() > 1) {
    (void)out.assign(parts[1].c_str());
    KtUIMarshalText::substituteMarkup(out, source);
  }
  out.clear();
  for (Item& item : items) item.name.clear();
  KtSharedString::setAllocator(nullptr);
  return 0;
}
