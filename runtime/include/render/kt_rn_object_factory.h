// What the render side creates from commands: render objects, the per-type factories that make
// them, and the proxy that ties an update-side interface to its render object.
#pragma once

#include <cstdint>

struct KtObjectTypeInfo;
struct KtRnCommandHeader;

// Whatever a factory creates; the renderer only calls execute for commands of kind 2 and up.
class KtRnRenderObject {
public:
  virtual ~KtRnRenderObject() = default;
  virtual void execute(const KtRnCommandHeader* header, const void* payload) = 0;
};

// Registered once per interface type record.
class KtRnObjectFactory {
public:
  virtual ~KtRnObjectFactory() = default;
  // The object for a create command's payload, or null (the proxy then stays without one).
  virtual KtRnRenderObject* create(const void* description) = 0;
  virtual void destroy(KtRnRenderObject* object) = 0;
};

// Two words: the render object (null until created, or for ever when creation failed) and the
// interface's type record, which selects the factory.
struct KtRnProxyObject {
  KtRnRenderObject* renderObject;
  const KtObjectTypeInfo* type;
};

// Command kinds every interface shares; interfaces number their own from kFirstInterfaceKind.
namespace KtRnCommandKind {
inline constexpr uint32_t kCreate = 0;
inline constexpr uint32_t kDestroy = 1;
inline constexpr uint32_t kFirstInterfaceKind = 2;
} // namespace KtRnCommandKind
