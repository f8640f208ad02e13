// The update side of a parameter scope: resolves a scope by name on the render side, finds
// parameter handles in the frozen tables and posts value writes through the command channel.
#pragma once

#include "render/kt_i_rn_interface.h"
#include "render/kt_rn_parameter_scope_manager.h"

#include <cstdint>

class KtRenderParameterScope : public KtIRnInterface {
  KT_DECLARE_TYPE()

public:
  // What the resolve command carries; the name follows with its NUL.
  struct ResolvePayload {
    KtRnScopeResolved resolved;
    KtRenderParameterScope* updateObject;
    char name[8];
  };

  // Posts the create and the resolve commands; resolved runs once the render side knows name.
  KtRenderParameterScope(KtRnCommandChannel* channel, const char* name, const KtRnScopeResolved& resolved);
  ~KtRenderParameterScope() override = default;

  // Null until resolved.
  KtRnScope* scope() const { return m_scope; }
  // The handle of name in this scope; a handle every write ignores when the scope is not yet
  // resolved or lacks the name. Reads tables that no longer change after the build.
  uint32_t findParameter(const char* name) const;
  void setVector(uint32_t handle, const float vector[4]);
  // binding must stay valid until the command has run; null clears the slot's kind.
  void setTexture(uint32_t handle, const KtRnBinding* binding);

  // Render side, during the synchronisation step while this side is stopped.
  void onResolved(KtRnScope* scope) { m_scope = scope; }

private:
  KtRnScope* m_scope = nullptr;
};
