// Text XML through the document builder, then through a plain pull walk with comments on.
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_i_xml_tree_node.h"
#include "base/xml/kt_xml_document.h"
#include "base/xml/kt_xml_reader.h"
#include "base/xml/kt_xml_text_reader.h"

#include <cstddef>
#include <cstdint>

namespace {
// Each node entered by nextNode is paired with one leaveNode. Recursion stops at depth 64, so at
// most 65 calls are nested; elements below that are left without being visited, which keeps deep
// nesting from exhausting the stack.
void walk(KtIXmlReader& reader, int depth) {
  KtXmlReaderNode node;
  while (reader.nextNode(node) == 0) {
    KtXmlAttribute attribute;
    // Attributes are read before the recursion, while the reader still stands on this node.
    while (reader.nextAttribute(attribute) == 0) {
      uint32_t u;
      (void)attribute.getUInt32(u);
    }
    if (node.type == KtXmlReaderNode::kElement && depth < 64) walk(reader, depth + 1);
    if (reader.leaveNode() != 0) return;
  }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KtIAllocPool& pool = KtMemorySystem::getDefault();
  {
    KtMemoryReadStream stream(data, static_cast<uint32_t>(size));
    KtXmlReader reader(&stream, &pool, 2048);
    KtXmlDocument document(&pool, 1024);
    if (document.load(reader) == 0) {
      if (KtIXmlTreeNode* root = document.getRootElement()) {
        int32_t i;
        (void)root->getAttributeInt32("id", i);
      }
    }
  }
  // The first pass has consumed its own stream, so the pull walk needs a new one over the same
  // bytes.
  KtMemoryReadStream stream(data, static_cast<uint32_t>(size));
  KtXmlTextReader reader(&stream, &pool, 512);
  reader.setSkipComments(false);
  if (reader.begin() == 0) {
    walk(reader, 0);
    (void)reader.end();
  }
  return 0;
}
