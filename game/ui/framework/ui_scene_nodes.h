// The game's stage and scene nodes, which hand a loaded package's main stage and its main and
// HUD scenes to the UI system, and the camera and target controls through which a page aims the
// UI camera director when it opens.
#pragma once

#include "ui/kt_ui_camera_nodes.h"
#include "ui/kt_ui_scene.h"

#include <cstdint>

class UiPage;

class UiStage : public KtUIStage {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("STBS");
  explicit UiStage(KtIUIServices* provider) : KtUIStage(provider) {}
  const char* getClassName() const override { return "UiStage"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  // The stage's record, then "stageId": a non-zero id is offered to the UI system.
  [[nodiscard]] KtErrorCode loadProperties(const KtUINodeRecord& record) override;
  uint32_t getStageId() const { return m_stageId; }

private:
  uint32_t m_stageId = 0;
};

// Aligned as the node classes that carry matrices, whose factories ask for 16.
class alignas(16) UiScene : public KtUIScene {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("SCBS");
  explicit UiScene(KtIUIServices* provider) : KtUIScene(provider) {}
  const char* getClassName() const override { return "UiScene"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  // The scene's record, then "sceneInstanceId" and "sceneId": a non-zero id is offered to the
  // UI system as the main scene (instance -1) or a HUD scene.
  [[nodiscard]] KtErrorCode loadProperties(const KtUINodeRecord& record) override;
  int32_t getSceneInstanceId() const { return m_sceneInstanceId; }
  uint32_t getSceneId() const { return m_sceneId; }

private:
  int32_t m_sceneInstanceId = -1;
  uint32_t m_sceneId = 0;
};

class UiControlCamera : public KtUICameraNode {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("CCMB");
  explicit UiControlCamera(KtIUIServices* provider) : KtUICameraNode(provider) {}
  const char* getClassName() const override { return "UiControlCamera"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  // The camera node's record, then "controlId".
  [[nodiscard]] KtErrorCode loadProperties(const KtUINodeRecord& record) override;
  // Registers with the page of its parent screen (never with controlId 0).
  KtErrorCode onLoaded() override;
  // The director's "complete" ends the blend this control started.
  void handleSignal(const KtUIConnection& connection, KtUINodeBase* sender, KtUINodeBase* source,
                    uint32_t cause) override;
  // With an owner page: the director blends to this node's cameras.
  virtual void activate();
  virtual void setOwnerPage(UiPage* page) { m_ownerPage = page; }
  virtual UiPage* getOwnerPage() const { return m_ownerPage; }
  uint32_t getControlId() const { return m_controlId; }
  // From activate until the director's "complete".
  bool isActive() const { return m_active != 0; }

private:
  uint32_t m_controlId = 0;
  UiPage* m_ownerPage = nullptr;
  uint8_t m_active = 0;
};

class UiControlTarget : public KtUICameraTargetNode {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("CCTB");
  explicit UiControlTarget(KtIUIServices* provider) : KtUICameraTargetNode(provider) {}
  const char* getClassName() const override { return "UiControlTarget"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  [[nodiscard]] KtErrorCode loadProperties(const KtUINodeRecord& record) override;
  KtErrorCode onLoaded() override;
  // With an owner page: this node's set becomes the director's target.
  virtual void activate();
  virtual void setOwnerPage(UiPage* page) { m_ownerPage = page; }
  virtual UiPage* getOwnerPage() const { return m_ownerPage; }
  uint32_t getControlId() const { return m_controlId; }

private:
  uint32_t m_controlId = 0;
  UiPage* m_ownerPage = nullptr;
};
