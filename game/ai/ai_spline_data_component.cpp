// AISplineData component: hands the track's AI spline document to the AI world system.
#include "ai/ai_spline_data_component.h"

#include "ai/ai_world_system.h"
#include "base/core/kt_log.h"
#include "base/value/kt_short_name.h"
#include "storage/asset/kt_xml_asset.h"
#include "world/kt_component_init_context.h"
#include "world/render/kt_render_property_reader.h"

KT_DEFINE_TYPE(AISplineDataComponent, "AISplineData", &KtGameComponent::s_typeInfo);

namespace {
const char* const kAssetProperty = "splineDataAsset";

class AISplineDataFactory : public KtGameComponentFactory {
public:
  AISplineDataFactory() : KtGameComponentFactory(AISplineDataComponent::s_typeInfo) {}
  KtGameComponent* createComponent() override { return ktPoolNew<AISplineDataComponent>(owner, system); }
  AIWorldSystem* system = nullptr;
};
} // namespace

KtGameComponentFactory& AISplineDataComponent::factory(AIWorldSystem* system) {
  static AISplineDataFactory f;  // made on first use, once the type's name is registered
  // Set on every call: the single factory gives the latest system to the components it creates
  // from then on, while those already made keep the pointer they were constructed with.
  f.system = system;
  return f;
}

AISplineDataComponent::~AISplineDataComponent() { releaseAsset(); }

// Clearing the pointer makes a second call do nothing, so destroy followed by the destructor drops
// the component's one reference once.
void AISplineDataComponent::releaseAsset() {
  if (m_asset != nullptr) (void)m_asset->release();
  m_asset = nullptr;
}

KtErrorCode AISplineDataComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  // Only an absent property is an error. One that is there but unreadable or 0 falls through to
  // the warning below, and the component still initialises, without racing lines.
  KT_FAIL_IF(ctx.sources.findProperty(KtShortName(kAssetProperty)) == nullptr, KtErr::kBadNumber,
             "AISplineData: no %s property", kAssetProperty);
  uint64_t guid = 0;
  KtDSTAsset* asset = KtRenderPropertyReader::readU64(ctx.sources, kAssetProperty, guid) && guid != 0
                          ? assets.findAsset(KtAssetGuid::fromU64(guid))
                          : nullptr;
  // This type test is what makes the downcast below valid.
  if (asset == nullptr || !KtObjectTypeInfo::isA(asset->getType(), &KtXmlAsset::s_typeInfo)) {
    KtLog::warning("GAME", "AISplineData: no XML asset %llx, no racing lines\n", static_cast<unsigned long long>(guid));
    return 0;
  }
  (void)asset->addRef();
  m_asset = static_cast<KtXmlAsset*>(asset);
  // The rewind puts the stream back at its start in case the document was read before. The load's
  // result is dropped, so a document without lines does not fail the component.
  if (m_system != nullptr) {
    (void)m_asset->stream.rewind();  // a memory stream always rewinds
    (void)m_system->loadSplineData(m_asset->reader);
  }
  return 0;
}

KtErrorCode AISplineDataComponent::destroy(KtGameObjectDefinitions& defs) {
  releaseAsset();
  if (m_system != nullptr) m_system->clearSplineData();
  return KtGameComponent::destroy(defs);
}
