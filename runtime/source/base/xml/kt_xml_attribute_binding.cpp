// Attribute binding: match by name in table order, convert by the entry's type.
#include "base/xml/kt_xml_attribute_binding.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/xml/kt_i_xml_reader.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <type_traits>

namespace {

// The number at the start of text, as sscanf would take it, but out of range is a failure (5)
// rather than undefined: strto* report ERANGE where sscanf's result is not defined.
template <class T, class Parse>
[[nodiscard]] KtErrorCode parseNumber(const char* text, void* destination, Parse parse) {
  char* end = nullptr;
  errno = 0;
  const auto value = parse(text, &end);
  if (end == text) return KtErr::kIoError;
  if constexpr (std::is_floating_point_v<T>) {
    if (errno == ERANGE && std::isinf(value)) return KtErr::kIoError;  // an underflow reads as 0
  } else {
    if (errno == ERANGE) return KtErr::kIoError;
    if constexpr (sizeof(T) < sizeof(value))
      if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max()) return KtErr::kIoError;
  }
  *static_cast<T*>(destination) = static_cast<T>(value);
  return 0;
}

// 0 or 5; a value that only starts with a number converts as far as it goes, as sscanf does.
[[nodiscard]] KtErrorCode convert(const KtXmlAttributeBindingEntry& entry, const char* value) {
  void* d = entry.destination;
  switch (static_cast<KtXmlAttributeType>(entry.type)) {
    case KtXmlAttributeBindingEntry::kInt32:
      return parseNumber<int32_t>(value, d, [](const char* t, char** e) { return std::strtol(t, e, 10); });
    case KtXmlAttributeBindingEntry::kUInt32:
      return KtString::parseSize(value, *static_cast<uint32_t*>(d)) == KtErr::kOk ? 0 : KtErr::kIoError;
    case KtXmlAttributeBindingEntry::kInt64:
      return parseNumber<int64_t>(value, d, [](const char* t, char** e) { return std::strtoll(t, e, 10); });
    case KtXmlAttributeBindingEntry::kUInt64Hex:
      return parseNumber<uint64_t>(value, d, [](const char* t, char** e) { return std::strtoull(t, e, 16); });
    case KtXmlAttributeBindingEntry::kFloat:
      return parseNumber<float>(value, d, [](const char* t, char** e) { return std::strtof(t, e); });
    case KtXmlAttributeBindingEntry::kDouble:
      return parseNumber<double>(value, d, [](const char* t, char** e) { return std::strtod(t, e); });
    case KtXmlAttributeBindingEntry::kBool:
      *static_cast<bool*>(d) = KtString::compareNoCase(value, "true") == 0 || value[0] == '1';
      return 0;
    case KtXmlAttributeBindingEntry::kTextPointer: *static_cast<const char**>(d) = value; return 0;
    case KtXmlAttributeBindingEntry::kTextBuffer:
      if (entry.size) KtString::copyBounded(static_cast<char*>(d), value, entry.size);
      return 0;
    default: return 0;
  }
}

} // namespace

namespace KtXmlAttributeBindingReader {

[[nodiscard]] KtErrorCode read(KtIXmlReader& reader, KtXmlAttributeBindingEntry* entries, uint32_t count, uint32_t requiredMask,
                 uint32_t* seenMask) {
  uint32_t seen = 0;
  uint32_t limit = count < 32 ? count : 32;
  KtXmlAttribute attribute;
  KtErrorScope quiet;  // the walk's closing 83 is expected, not a failure of the binding
  while (reader.nextAttribute(attribute) == KtErr::kOk) {
    for (uint32_t i = 0; i < limit; ++i) {
      if ((seen & (1u << i)) || KtString::compare(entries[i].name, attribute.name) != 0) continue;
      seen |= 1u << i;
      if (convert(entries[i], attribute.value ? attribute.value : "") != KtErr::kOk) {
        KtLog::outputArgs("ENGINE", "XML binding: attribute %s has a bad value \"%s\"\n", attribute.name,
                          attribute.value ? attribute.value : "");
        return KtError::setLast(KtErr::kIoError);
      }
      break;
    }
  }
  if (seenMask) *seenMask = seen;
  if ((seen & requiredMask) != requiredMask) return KtError::setLast(KtErr::kBadNumber);
  return KtErr::kOk;
}

} // namespace KtXmlAttributeBindingReader
