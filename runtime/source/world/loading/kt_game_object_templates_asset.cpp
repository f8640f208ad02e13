// Templates assets: the read of a "templates" document or package into the library.
#include "world/loading/kt_game_object_templates_asset.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/value/kt_value_package.h"
#include "base/xml/kt_xml_reader.h"
#include "world/kt_game_object_builder_module.h"

#include <cstring>

// Reads a block of stored data into an asset that lists the templates a builder module took from
// it, and has the same builder remove them when the asset is destroyed. The content of the block
// decides between the package reader and the XML reader, and both fill the list held by the asset.
// A failed read still yields an asset, because that list is what destruction later hands to the
// builder, including after a partial read.
KT_DEFINE_TYPE(KtGameObjectTemplatesAsset, "TemplatesAsset", &KtDSTAsset::s_typeInfo);

namespace {
// Binds as a value package: the header and its sections are sound.
bool bindsAsPackage(const KtDSTDataBuffer& data) {
  if (data.data == nullptr || data.size < 4 || std::memcmp(data.data, "!pkg", 4) != 0) return false;
  // The tag alone does not decide: a block that starts with "!pkg" but does not bind goes to the
  // XML reader instead.
  KtValuePackage package;
  return package.bind(static_cast<uint8_t*>(data.data), data.size) == 0;
}
} // namespace

KtDSTAsset* KtGameObjectTemplatesAssetFactory::createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer*,
                                                           const KtAssetGuid*, uint32_t*) {
  auto* asset = ktPoolNew<KtGameObjectTemplatesAsset>(getObjectAllocator(), getDataAllocator());
  if (asset == nullptr) {
    (void)KT_FAIL(KtErr::kNoMemory, "templates asset: no room for the asset");
    return nullptr;
  }
  const KtDSTDataBuffer block = data != nullptr ? *data : KtDSTDataBuffer{};
  KtErrorCode code = 0;
  if (m_builder == nullptr) {
    code = KtErr::kMissingObject;
  } else if (bindsAsPackage(block)) {
    code = m_builder->loadTemplatesPackage(block.data, block.size, asset->templates);  // read in place
  } else {
    KtMemoryReadStream stream(block.data, block.size);
    KtXmlReader reader(&stream, getDataAllocator(), kXmlWorkSize);
    code = m_builder->loadTemplatesXml(reader, asset->templates);
  }
  if (code != 0)
    KtLog::outputArgs("ENGINE", "templates asset: read stopped after %u templates (code %d: %s)\n",
                      asset->templates.count(), code, KtError::text(code));
  return asset;
}

void KtGameObjectTemplatesAssetFactory::destroyAsset(KtDSTAsset* base, const KtAssetGuid*) {
  // The cast needs this type test; an asset of another type skips the template removal and is just
  // freed.
  if (KtObjectTypeInfo::isA(base->getType(), &KtGameObjectTemplatesAsset::s_typeInfo)) {
    auto* asset = static_cast<KtGameObjectTemplatesAsset*>(base);
    if (m_builder != nullptr) (void)m_builder->removeTemplates(asset->templates);  // always 0
  }
  ktPoolDelete(getObjectAllocator(), base);
}
