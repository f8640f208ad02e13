// The shader-parameter scope the environment writes its values through: the renderer's scope
// in the game, a recording one in tests. Handles are 16-bit; kNone is written nowhere.
#pragma once

#include <cstdint>

class KtRenderParameterScope;
struct KtRnBinding;

class EnvironmentParameterScope {
public:
  static constexpr uint16_t kNone = 0xFFFFu;
  virtual ~EnvironmentParameterScope() = default;
  // The scope's name; the environment binds only "player1".
  virtual const char* getName() const = 0;
  // kNone when the scope has no such parameter (or is not yet known to the renderer).
  virtual uint16_t findParameter(const char* name) const = 0;
  virtual void setVector(uint16_t handle, const float value[4]) = 0;
  // texture null clears the slot.
  virtual void setTexture(uint16_t handle, const KtRnBinding* texture) = 0;
};

// Over the renderer's update-side scope (which stays the caller's).
class EnvironmentRenderScope final : public EnvironmentParameterScope {
public:
  EnvironmentRenderScope(KtRenderParameterScope* scope, const char* name) : m_scope(scope), m_name(name) {}
  const char* getName() const override { return m_name; }
  uint16_t findParameter(const char* name) const override;
  void setVector(uint16_t handle, const float value[4]) override;
  void setTexture(uint16_t handle, const KtRnBinding* texture) override;

private:
  KtRenderParameterScope* m_scope;
  const char* m_name;
};
