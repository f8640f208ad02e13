// The UI framework's data as bundle assets: packages ("UIDF"), font databases ("UIFD"), font
// metadata ("UIFM"), layouts ("UILD"), text styles ("UITS") and UIX animation databases
// ("UIXA"). Each hands its data to the UI system or the text-style manager when its bundle
// loads and takes it back out when it is destroyed.
#pragma once

#include "base/value/kt_value_package.h"
#include "storage/asset/kt_dst_asset.h"
#include "storage/asset/kt_dst_asset_factory.h"
#include "ui/kt_ui_system.h"
#include "ui/kt_ui_text_style_manager.h"

class KtUIModule;

class KtUIAsset : public KtDSTAsset {
  KT_DECLARE_TYPE()

public:
  explicit KtUIAsset(const KtAssetGuid& guid) : guid(guid) {}
  KtAssetGuid guid;
  uint32_t handle = 0;  // 0 until the UI system has the package
  bool holdsPackage = false;
  KtValuePackage package;
  KtIAllocPool* dataPool = nullptr;
  KtUIModule* uiModule = nullptr;

  void onPackageLoaded(KtErrorCode code);
};

// Font databases and metadata: named by the text-style manager.
class KtUIFontDatabaseAsset : public KtDSTAsset {
  KT_DECLARE_TYPE()

public:
  explicit KtUIFontDatabaseAsset(const KtAssetGuid& guid) : guid(guid) {}
  char name[KtUITextStyleManager::kNameSize] = {};
  KtAssetGuid guid;
  KtIAllocPool* dataPool = nullptr;
  KtUITextStyleManager* textStyles = nullptr;
};

class KtUIFontMetadataAsset : public KtDSTAsset {
  KT_DECLARE_TYPE()

public:
  explicit KtUIFontMetadataAsset(const KtAssetGuid& guid) : guid(guid) {}
  char name[KtUITextStyleManager::kNameSize] = {};
  KtAssetGuid guid;
  KtIAllocPool* dataPool = nullptr;
  KtUITextStyleManager* textStyles = nullptr;
};

// An element package: the UI system fills root (null until loaded, and after a failed load).
class KtUILayoutAsset : public KtDSTAsset, public KtUIElementPackage {
  KT_DECLARE_TYPE()

public:
  explicit KtUILayoutAsset(const KtAssetGuid& guid) : guid(guid) {}
  void onElementPackageLoaded() override;

  KtAssetGuid guid;
  bool holdsPackage = false;
  KtValuePackage package;
  KtIAllocPool* dataPool = nullptr;
  KtUIModule* uiModule = nullptr;
};

class KtUIXAnimDatabaseAsset : public KtDSTAsset {
  KT_DECLARE_TYPE()

public:
  explicit KtUIXAnimDatabaseAsset(const KtAssetGuid& guid) : guid(guid) {}
  KtAssetGuid guid;
  uint32_t handle = 0;
  bool holdsPackage = false;
  KtValuePackage package;
  KtIAllocPool* dataPool = nullptr;
  KtUIModule* uiModule = nullptr;
};

// Styles live in the manager: destroying the asset leaves them registered.
class KtUITextStyleAsset : public KtDSTAsset {
  KT_DECLARE_TYPE()

public:
  explicit KtUITextStyleAsset(const KtAssetGuid& guid) : guid(guid) {}
  // 0 when the whole block was read; 1 when it is no value package or an entry is missing
  // (the styles made so far stay registered).
  [[nodiscard]] int32_t loadStyles(const KtDSTDataBuffer& block);

  KtAssetGuid guid;
  KtIAllocPool* dataPool = nullptr;
  KtUITextStyleManager* textStyles = nullptr;
};

// One factory class for the six types; its kind says which asset it makes.
class KtUIAssetFactory : public KtDSTAssetFactory {
public:
  enum Kind : uint8_t { kPackage, kFontDatabase, kFontMetadata, kLayout, kTextStyle, kAnimDatabase };

  // The context is the UI module for packages, layouts and animation databases, the
  // text-style manager for fonts and text styles.
  KtUIAssetFactory(Kind kind, KtIAllocPool* objects, KtIAllocPool* data, KtUIModule* module,
                   KtUITextStyleManager* textStyles)
      : KtDSTAssetFactory(objects, data), m_kind(kind), m_module(module), m_textStyles(textStyles) {}

  // Null only when the object allocator is exhausted.
  KtDSTAsset* createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer* info, const KtAssetGuid* guid,
                          uint32_t* sectionSlot) override;
  void unplugAsset(KtDSTAsset*, const KtAssetGuid*) override {}
  void destroyAsset(KtDSTAsset* asset, const KtAssetGuid* guid) override;
  Kind getKind() const { return m_kind; }

private:
  Kind m_kind;
  KtUIModule* m_module;
  KtUITextStyleManager* m_textStyles;
};
