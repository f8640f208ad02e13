// Reading configuration XML: "config" is transparent, "configset" and "property" add a key
// component, every other element is skipped with its content.
#include "base/config/kt_config_store.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/xml/kt_i_xml_reader.h"

struct KtConfigStore::KeyBuffer {
  char text[kKeyCapacity] = {};
  uint32_t length = 0;

  bool append(const char* part) {
    const size_t n = KtString::length(part);
    if (length + n >= kKeyCapacity) return false;
    KtMemory::copy(text + length, part, n);
    length += static_cast<uint32_t>(n);
    text[length] = 0;
    return true;
  }
  void cut(uint32_t to) {
    length = to;
    text[length] = 0;
  }
};

namespace {
KtErrorCode loadFailure(KtErrorCode code, const char* what, const char* key, KtIXmlReader& reader) {
  KtLog::outputArgs("config", "config load: %s at line %u (key \"%.64s\"): %d\n", what, reader.getLine(), key,
                    code);
  return KtError::setLast(code);
}

} // namespace

KtErrorCode KtConfigStore::load(KtIXmlReader& reader) {
  KtMutexLock lock(m_lock);
  if (!m_table) return KtError::setLast(KtErr::kNotFound);
  if (KtErrorCode code = reader.begin()) return KtError::setLast(code);
  KeyBuffer key;
  KtErrorCode firstFailure = 0;
  KtErrorCode code = readContent(reader, key, firstFailure);
  if (code == 0 && (code = reader.end()) != 0) loadFailure(code, "document does not end cleanly", "", reader);
  if (code == 0) code = firstFailure;
  // reported once more: the reader reports the end of every level, and a caller's scope
  // should end on the load's answer
  return code ? KtError::setLast(code) : 0;
}

KtErrorCode KtConfigStore::readContent(KtIXmlReader& reader, KeyBuffer& key, KtErrorCode& firstFailure) {
  const uint32_t base = key.length;
  // transparent and nameless levels add no component, so no second "."
  const bool needsDot = base && key.text[base - 1] != '.';
  if (needsDot && !key.append(".")) return loadFailure(KtErr::kOverflow, "key too long", key.text, reader);
  const uint32_t depth = reader.getDepth();
  for (;;) {
    KtXmlReaderNode node;
    KtErrorCode code = reader.findNodeOfType(node, KtXmlReaderNode::kElement);
    if (code == KtErr::kNoItemLeft) break;
    if (code) return loadFailure(code, "malformed document", key.text, reader);
    if (KtString::compareNoCase(node.text, "config") == 0) {
      const uint32_t length = key.length;
      // a failure inside "config" ends that element only; the load still answers it
      code = readContent(reader, key, firstFailure);
      if (code && !firstFailure) firstFailure = code;
      key.cut(length);
    } else if (KtString::compareNoCase(node.text, "configset") == 0) {
      if ((code = readEntry(reader, key, false, firstFailure))) return code;
    } else if (KtString::compareNoCase(node.text, "property") == 0) {
      if ((code = readEntry(reader, key, true, firstFailure))) return code;
    }
    if ((code = reader.leaveTo(depth))) return loadFailure(code, "malformed document", key.text, reader);
  }
  key.cut(base);
  return 0;
}

KtErrorCode KtConfigStore::readEntry(KtIXmlReader& reader, KeyBuffer& key, bool isProperty,
                                     KtErrorCode& firstFailure) {
  const char* name = nullptr;
  const char* value = nullptr;
  KtXmlAttribute attribute;
  KtErrorCode code;
  // a reader without a source fails the nextAttribute below as well
  (void)reader.rewindAttributes();
  while ((code = reader.nextAttribute(attribute)) == 0) {
    // the first of a repeated attribute counts
    if (!name && KtString::compare(attribute.name, "name") == 0) name = attribute.value ? attribute.value : "";
    if (!value && KtString::compare(attribute.name, "value") == 0) value = attribute.value ? attribute.value : "";
  }
  if (code != KtErr::kNoItemLeft) return loadFailure(KtErr::kNoItemLeft, "unreadable attributes", key.text, reader);
  const uint32_t length = key.length;
  if (name && !key.append(name)) return loadFailure(KtErr::kOverflow, "key too long", key.text, reader);
  if (isProperty && name) {
    if ((code = setValue(key.text, value ? value : ""))) return loadFailure(code, "value not stored", key.text, reader);
  }
  if ((code = readContent(reader, key, firstFailure))) return code;
  key.cut(length);
  return 0;
}
