// The handling damage model: how hard each mechanical component is hit by collisions and
// landings and what its damage does to the handling, read from a ".hdm" XML file.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtIAllocPool;
class KtIXmlTreeNode;
class KtStorageManager;

struct KtDamageStrength {
  float damageScale;
  float chanceOfMinorDamage;
  float chanceOfMajorDamage;

  // Chances that add up to more than 1 are scaled back to a sum of 1.
  void normaliseChances();
};

// Reads a whole file from pool; null when it cannot be read. size gets the byte count.
struct KtHandlingDamageFileLoader {
  void* (*load)(void* context, KtIAllocPool* pool, const char* path, uint32_t* size) = nullptr;
  void* context = nullptr;

  // A loader that reads through the storage manager.
  static KtHandlingDamageFileLoader fromStorage(KtStorageManager* storage);
};

struct KtHandlingDamageModel {
  struct {
    KtDamageStrength strength;
    float maxPowerLossPercent, damageToStartEffect;
  } driveShaft;
  struct {
    KtDamageStrength strength;
    float maxTurboLossPercent, damageToStartEffect;
  } turbo;
  struct {
    KtDamageStrength strength;
    float maxDamageSpringLoss, maxWheelLockScale, damageToStartEffect;
  } suspension;
  struct Wheel {
    KtDamageStrength strength;
    float maxRotationalResistance, maxWobbleAngle, maxMisalignAngle, maxSteerWobbleScale, damageToStartBaseEffect,
        damageToHaveFullEffect, damageMinEffect, damageScaleFromVisual, damageScaleFromVisualDisplacement,
        terminalDamagePercentage;
  } wheel;
  struct {
    float maxBrakeLossPercent, minForceToCauseDamage, maxForceToCauseDamage, damageToStartEffect;
  } brake;
  struct {
    float rearGripPercentLoss;
  } rearSpoiler;
  struct {
    float frontSpoilerTemperatureIncrease;
  } frontSpoiler;
  struct {
    KtDamageStrength strength;
    float maxEngineTemperatureIncrease, damageToStartEffect;
  } radiator;
  struct {
    float engineTemperatureIncreaseRate, maxEnginePowerLoss, maxEngineCutoutScale, damageToStartCuttingOut,
        damageToStartBaseEffect;
  } engine;
  struct {
    KtDamageStrength strength;
    float maxPowerLossPercent, damageToStartEffect;
  } exhaust;
  struct {
    KtDamageStrength strength;
    float timeVulnerableAfterGearChange, damagePerGearChange, damageToStartEffect, overrevvingDamageRate,
        maxGearboxEffect;
  } gearbox;
  struct {
    float minCollisionAccToCauseDamage, maxCollisionAccToCauseDamage, minLandAccToCauseDamage,
        maxLandAccToCauseDamage, impactSphereRadius, majorDamageScale, minorDamageScale, terminalDamageSpeed;
  } general;

  // Fills the model from a parsed document's root: terminalDamageSpeed 80 and the five wheel
  // defaults first, then the sections present; missing values keep what they held.
  void parse(const KtIXmlTreeNode* root);
  // Parses a text or binary XML image. 86 (logged) when it is not a document.
  [[nodiscard]] KtErrorCode parseBytes(const void* data, uint32_t size, KtIAllocPool* pool);
  // Loads path with the loader, parses it and frees the bytes back to pool. 2 when the
  // loader has nothing; a document that does not parse leaves the model untouched.
  [[nodiscard]] KtErrorCode loadFile(KtIAllocPool* pool, const char* path, const KtHandlingDamageFileLoader& loader);
};
