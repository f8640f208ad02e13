// What a component reads at initialise: the instance definition with its three property levels,
// and the asset resolver handed beside it.
#pragma once

#include "base/core/kt_error.h"
#include "storage/asset/kt_asset_guid.h"

#include <cstdint>
#include <cstring>

class KtDSTAsset;
class KtDSTAssetManager;
class KtIAllocPool;
class KtIValueContainer;
class KtValue;
class KtValueType;
struct KtGameObjectTemplate;
struct KtMatrix4;
struct KtShortName;

// A 16-byte world-object id ("worldobjectid"); all zero is no id.
struct KtWorldObjectId {
  uint8_t bytes[16] = {};
  // Inline: liveness checks compare ids against every active object each frame.
  bool operator==(const KtWorldObjectId& other) const { return std::memcmp(bytes, other.bytes, sizeof(bytes)) == 0; }
  bool isZero() const;
};

// The property sets of one component, each null when its level has none.
struct KtComponentPropertySources {
  KtIValueContainer* templateDefaults = nullptr;
  KtIValueContainer* instanceSet = nullptr;
  KtIValueContainer* spawnSet = nullptr;

  // Spawn set first, then instance set, then template defaults; null when none holds it.
  KtValue* findProperty(const KtShortName& name) const;
  // The text form into out; 87 (out unchanged) when no set holds it.
  [[nodiscard]] KtErrorCode readProperty(const KtShortName& name, char* out, uint32_t capacity) const;
  // A "matrix4" property into out; false (out unchanged) when none is held or it has another type.
  bool readMatrix(const char* name, KtMatrix4& out) const;
};

// One game object to build: an instance definition from an instances document, or made by a spawner.
struct KtComponentInitContext {
  static constexpr uint8_t kPersist = 1;
  static constexpr uint8_t kArchive = 2;
  static constexpr uint8_t kNetwork = 4;

  explicit KtComponentInitContext(KtIAllocPool* pool) : allocator(pool) {}
  // Destroys the instance overrides and the name; spawn overrides belong to the spawner.
  ~KtComponentInitContext();
  KtComponentInitContext(const KtComponentInitContext&) = delete;
  KtComponentInitContext& operator=(const KtComponentInitContext&) = delete;

  // Copies name into the definition's pool; 12 when it refuses.
  [[nodiscard]] KtErrorCode setName(const char* text);
  // Records code as the thread's last error and returns it; name and type are for the log line.
  KtErrorCode reportMissingProperty(KtErrorCode code, const KtShortName& name, const KtValueType* expectedType) const;
  // Fills sources for the component named name from the three levels.
  void resolveSources(const KtShortName& name);

  char* name = nullptr;
  char templateName[32] = {};
  KtWorldObjectId id;
  KtIAllocPool* allocator;
  KtGameObjectTemplate* objectTemplate = nullptr;
  KtIValueContainer* instanceOverrides = nullptr;
  KtIValueContainer* spawnOverrides = nullptr;
  uint8_t flags = 0;
  KtComponentPropertySources sources;
};

// Finds published assets for components while they initialise.
class KtComponentAssetResolver {
public:
  explicit KtComponentAssetResolver(KtDSTAssetManager* manager) : m_manager(manager) {}
  virtual ~KtComponentAssetResolver() = default;
  // Null when no manager is set or the asset is not published.
  virtual KtDSTAsset* findAsset(KtAssetGuid guid);

private:
  KtDSTAssetManager* m_manager;
};
