// Content providers: what each content source answers about availability and its root folder.
// On this platform only the package (the application's resources folder) is available.
#pragma once

#include "base/core/kt_error.h"
#include "base/core/kt_string_ref.h"

#include <cstdint>

class KtContentManager;
struct KtContentId;

class KtContentProvider {
public:
  virtual ~KtContentProvider() = default;
  [[nodiscard]] virtual KtErrorCode initialise() { return 0; }
  // out = 1 when the source can be read now.
  [[nodiscard]] virtual KtErrorCode isAvailable(const KtContentId& id, int32_t* out) = 0;
  // Null when the source has no root here.
  virtual const char* getRootPath(const KtContentId& id) = 0;
};

// The application bundle's resources folder.
class KtPackageContentProvider : public KtContentProvider {
public:
  explicit KtPackageContentProvider(KtContentManager* manager) : m_manager(manager) {}
  // Sets the root; a second call answers 1 (reported) and clears the initialised flag.
  [[nodiscard]] KtErrorCode initialise() override;
  [[nodiscard]] KtErrorCode isAvailable(const KtContentId&, int32_t* out) override;
  const char* getRootPath(const KtContentId&) override { return m_root.c_str(); }

private:
  KtContentManager* m_manager;
  KtFixedString<1024> m_root;
  bool m_initialised = false;
};

// Sources that other platforms have: numbered ones answer "not available", the named ones 78.
class KtUnavailableContentProvider : public KtContentProvider {
public:
  explicit KtUnavailableContentProvider(bool named) : m_named(named) {}
  [[nodiscard]] KtErrorCode isAvailable(const KtContentId&, int32_t* out) override;
  const char* getRootPath(const KtContentId&) override { return nullptr; }

private:
  bool m_named;
};
