// Shared bindings of UI nodes to properties of the store's object "UI". Game code adds named
// data providers that declare those properties; a node names a property and a marshal kind, and
// nodes naming the same pair share one binding. Bindings may wait for their provider.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/sync/kt_mutex.h"
#include "ui/kt_ui_property_access.h"

#include <cstdint>

class KtIUIServices;
class KtSharedString;
class KtUIMarshal;
class KtUIDataRegistry;
class KtUIMarshalRegistry;
struct KtUINodeRecord;

// Game data under "UI.<name>": declared by declare, owned by the registry once added.
class KtUIDataProvider {
public:
  static constexpr uint32_t kNameCapacity = 48;
  explicit KtUIDataProvider(const char* name);
  virtual ~KtUIDataProvider() = default;
  // Declares the provider's property (its name, its data's address and size).
  virtual void declare(KtIUIPropertyRegistrar& registrar, uint32_t context) = 0;
  const char* getName() const { return m_name; }

private:
  char m_name[kNameCapacity];
};

// One property with its marshal, shared by the nodes that name the same (property, kind).
class KtUIDataBinding {
public:
  static constexpr uint32_t kNameCapacity = 64;
  static constexpr const char* kObjectName = "UI";

  KtUIDataBinding(KtIUIPropertyStore* store, KtUIMarshalRegistry* marshals, const char* name);
  // Releases the handle and the marshal.
  ~KtUIDataBinding() { release(); }
  KtUIDataBinding(const KtUIDataBinding&) = delete;
  KtUIDataBinding& operator=(const KtUIDataBinding&) = delete;

  // A read handle of "UI.<name>" when unbound; a property not there yet leaves it unbound.
  void bind();
  void unbind();
  // Handle and owned marshal given back.
  void release();
  // Only without a marshal: the record's "type" kind, configured by the record.
  void createMarshal(const KtUINodeRecord& record);

  // The marshal's reads and steps: a copy of exactly size bytes, or the storage's address.
  bool read(void* out, uint32_t size);
  void* address();

  // Forwarded to the marshal while it exists and the handle is bound; else the defaults.
  void getText(KtSharedString& out, uint32_t context);
  void refreshCache(uint32_t& cache, uint32_t context);
  bool next();
  bool previous();
  bool advance(uint32_t n);
  bool retreat(uint32_t n);
  void applyEnabled(uint32_t context, bool& enabled);
  void applyVisible(uint32_t context, bool& visible);
  bool setIndex(uint32_t n);
  bool enterItem(uint32_t n, uint32_t& saved);
  void leaveItem(uint32_t saved);
  bool selectItem(uint32_t n);
  bool getIndex(uint32_t& out);
  bool canStepForward(uint32_t itemCount);
  bool canStepBack(uint32_t itemCount);
  void getItemData(uint32_t item, void*& data, uint32_t& extra);
  void prepareList(uint32_t arg);

  const char* getName() const { return m_name; }
  KtUIMarshal* getMarshal() const { return m_marshal; }
  bool isBound() const { return m_handle.isBound(); }
  int32_t getUseCount() const { return m_useCount; }
  void acquire() { ++m_useCount; }
  // Lowered by each node at shutdown; the binding stays until the registry purges it.
  void releaseUse() {
    if (m_useCount > 0) --m_useCount;
  }

private:
  // The marshal when it exists and the handle is bound.
  KtUIMarshal* live() const { return m_handle.isBound() ? m_marshal : nullptr; }

  KtIUIPropertyStore* m_store;
  KtUIMarshalRegistry* m_marshals;
  char m_name[kNameCapacity];
  KtUIPropertyHandle m_handle;
  KtUIMarshal* m_marshal = nullptr;
  bool m_ownsMarshal = false;
  int32_t m_useCount = 0;
};

// A node's reference to its binding, from the node's "property" record.
struct KtUINodeDataRef {
  KtUIDataBinding* binding = nullptr;
  uint32_t context = 0;
  uint32_t cache = 0;  // cleared before each refreshCache

  // Reads "name", "type" and "context" and takes the shared binding. Always 0: a missing key is
  // reported and leaves the reference without a binding or context.
  KtErrorCode load(const KtUINodeRecord& record, KtUIDataRegistry* registry);
};

// The bindings and providers of one UI system, registered in the store as the object "UI".
class KtUIDataRegistry final : public KtIUIPropertyOwner {
public:
  // Store and marshals may be null (no data): bindings then stay unbound or without marshals.
  KtUIDataRegistry(KtIUIServices* owner, KtIUIPropertyStore* store, KtUIMarshalRegistry* marshals);
  // Everything released, then "UI" unregistered.
  ~KtUIDataRegistry() override;
  KtUIDataRegistry(const KtUIDataRegistry&) = delete;
  KtUIDataRegistry& operator=(const KtUIDataRegistry&) = delete;

  // The shared binding of (name, kind), its use count raised; null (12 recorded) when no binding
  // could be made or listed.
  KtUIDataBinding* acquireBinding(const char* name, const char* kind);
  // The listed binding of (name, kind) without counting a use, or null.
  KtUIDataBinding* findBinding(const char* name, const char* kind);
  // Frees the bindings nobody uses; when a package is unloaded.
  void purgeUnused();
  // Frees every binding and provider.
  void releaseAll();
  // Takes the provider, replacing one of the same name, and binds the bindings of its name.
  // 22 for null; 12 when the list cannot grow (the provider is then destroyed).
  [[nodiscard]] KtErrorCode addProvider(KtUIDataProvider* provider);
  // Unbinds its bindings and destroys it; 22 when no provider has that name.
  [[nodiscard]] KtErrorCode removeProvider(const char* name);
  void declareProperties(KtIUIPropertyRegistrar& registrar, uint32_t context) override;

  uint32_t getBindingCount() const { return m_bindings.count(); }
  uint32_t getProviderCount() const { return m_providers.count(); }
  KtUIMarshalRegistry* getMarshals() const { return m_marshals; }

private:
  void destroyBinding(KtUIDataBinding* binding);
  void destroyProvider(KtUIDataProvider* provider);

  KtIUIServices* m_owner;
  KtIUIPropertyStore* m_store;
  KtUIMarshalRegistry* m_marshals;
  KtVector<KtUIDataBinding*> m_bindings;
  KtVector<KtUIDataProvider*> m_providers;
  KtMutex m_lock;
  bool m_registered = false;
};
