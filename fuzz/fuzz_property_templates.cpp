// "PPRP" property templates: any text either parses into templates whose references point at
// templates of their own kind, or is refused; the store frees everything.
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_document.h"
#include "base/xml/kt_xml_reader.h"
#include "physics/components/kt_physics_property_store.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The store is declared last and so destroyed first, while the document it was loaded from still
// exists.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  KtMemoryReadStream stream(data, static_cast<uint32_t>(size));
  KtXmlReader reader(&stream, pool, 4096);
  KtXmlDocument document(pool, reader, 8192);
  if (document.getLoadResult() != 0 || document.getRootElement() == nullptr) return 0;
  KtPhysicsPropertyStore store(pool);
  (void)store.load(*document.getRootElement());
  // The result of load is ignored on purpose: templates kept from a refused text have to satisfy
  // the same rule.
  for (uint32_t i = 0; i < store.getCount(); ++i) {
    const KtPhysicsProperty* t = store.getTemplate(i);
    // isA also accepts derived types, and the cast below relies on it.
    if (KtObjectTypeInfo::isA(t->getType(), &KtShapePropTemplate::s_typeInfo)) {
      const auto* s = static_cast<const KtShapePropTemplate*>(t);
      // The reference may be null, but otherwise its type must be exactly the rigid body one; a
      // derived type aborts too.
      if (s->bodyOverride != nullptr && s->bodyOverride->getType() != &KtRigidBodyPropTemplate::s_typeInfo)
        std::abort();
    }
    if (KtObjectTypeInfo::isA(t->getType(), &KtConstraintPropTemplate::s_typeInfo)) {
      // Likewise for constraints, whose uproot reference must name another constraint template.
      const auto* c = static_cast<const KtConstraintPropTemplate*>(t);
      if (c->uprootProps != nullptr && c->uprootProps->getType() != &KtConstraintPropTemplate::s_typeInfo)
        std::abort();
    }
  }
  return 0;
}
