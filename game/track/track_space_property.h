// Properties of the whole track, a route or a volume (camera, AI, rendering, end points), read
// from the track-space data file; a property that is not valid after reading is dropped.
#pragma once

#include "base/math/kt_matrix4.h"

#include <cstdint>

class GameValueDatabase;
class KtIAllocPool;
class KtIXmlReader;
class TrackSpace;
class TrackSpaceSystem;
struct GameValueEntry;
struct KtWorldObjectRecord;
struct RenderingParameterSet;

class TrackSpaceProperty {
public:
  enum Kind : int32_t {
    kNoReset, kNoWrongWay, kUnderCover, kRacingLine, kUnsafeToMaterialise, kAlternativeStart,
    kRacingLineApproach, kEndPoint, kRendering, kCameraUp, kCameraType, kPostEventCamera, kOwnTheCorner,
    kAiHint, kPitWarning, kPlaneIgnore, kKindCount
  };
  // The kind's name ("no_reset" ... "plane_ignore"), also its "type" text in the file.
  static const char* kindName(uint32_t kind);
  // The kind of a "type" text ignoring case; -1 when unrecognised or null.
  static int32_t kindOf(const char* text);

  explicit TrackSpaceProperty(uint32_t kind) : type(kind) {}
  virtual ~TrackSpaceProperty() = default;
  TrackSpaceProperty(const TrackSpaceProperty&) = delete;
  TrackSpaceProperty& operator=(const TrackSpaceProperty&) = delete;

  virtual bool isValid() const { return true; }
  // Draws the kind's name, then the class's lines, each at (x, y - lineOffset); lineOffset grows
  // by lineHeight a line.
  virtual void debugPrint(float x, float y, float& lineOffset, float lineHeight) const;
  // Reads the class's data element (the reader stands on it).
  virtual void readData(KtIXmlReader& reader, TrackSpace& space) { (void)reader, (void)space; }
  // The data element's name, null for kinds without data.
  virtual const char* dataElement() const { return nullptr; }
  // A copy for a connector volume (kinds 8 to 13), from pool; null when it cannot be made.
  virtual TrackSpaceProperty* clone(KtIAllocPool* pool) const = 0;

  uint32_t type;

protected:
  void printLine(float x, float y, float& lineOffset, float lineHeight, uint32_t colour, const char* fmt, ...) const
      __attribute__((format(printf, 7, 8)));
};

class Property_RacingLineApproach : public TrackSpaceProperty {
public:
  Property_RacingLineApproach() : TrackSpaceProperty(kRacingLineApproach) {}
  void debugPrint(float x, float y, float& lineOffset, float lineHeight) const override;
  void readData(KtIXmlReader& reader, TrackSpace& space) override;
  const char* dataElement() const override { return "Property_RacingLineApproach"; }
  TrackSpaceProperty* clone(KtIAllocPool* pool) const override;
  int32_t approach = -1;  // "hard_left" ... "hairpin_right": 0 to 9
};

class Property_EndPoint : public TrackSpaceProperty {
public:
  Property_EndPoint() : TrackSpaceProperty(kEndPoint) {}
  void debugPrint(float x, float y, float& lineOffset, float lineHeight) const override;
  void readData(KtIXmlReader& reader, TrackSpace& space) override;
  const char* dataElement() const override { return "Property_EndPoint"; }
  TrackSpaceProperty* clone(KtIAllocPool* pool) const override;
  // Widths -20, 20, track widths -15, 15, heights -5, 15 at transform; corners computed.
  void setDefault(const KtMatrix4& at);
  void computeCorners();
  // Whether the frame was found (its own position and at, or the route spline).
  bool hasTransform = false;
  float width[2] = {};
  float trackWidth[2] = {};
  float height[2] = {};
  KtMatrix4 transform;
  KtVector4 corners[4] = {};
  KtVector4 trackCorners[4] = {};
};

class Property_Rendering : public TrackSpaceProperty {
public:
  enum Set : uint32_t { kLighting, kAtmospherics, kSky, kPostProcess, kMisc, kSetCount };
  static const char* renderingTypeName(int32_t type);

  explicit Property_Rendering(TrackSpaceSystem* system) : TrackSpaceProperty(kRendering), m_system(system) {}
  ~Property_Rendering() override;
  bool isValid() const override;
  void debugPrint(float x, float y, float& lineOffset, float lineHeight) const override;
  void readData(KtIXmlReader& reader, TrackSpace& space) override;
  const char* dataElement() const override { return "Property_Rendering"; }
  TrackSpaceProperty* clone(KtIAllocPool* pool) const override;
  // Sets all five references from one file and name, with no type.
  void acquireAll(const char* file, const char* name);

  int32_t renderingType = -1;  // "standard" ... "post_race": 0 to 4
  RenderingParameterSet* sets[kSetCount] = {};

private:
  void release();
  TrackSpaceSystem* m_system;
};

class Property_CameraUp : public TrackSpaceProperty {
public:
  Property_CameraUp() : TrackSpaceProperty(kCameraUp) {}
  void debugPrint(float x, float y, float& lineOffset, float lineHeight) const override;
  void readData(KtIXmlReader& reader, TrackSpace& space) override;
  const char* dataElement() const override { return "Property_CameraUp"; }
  TrackSpaceProperty* clone(KtIAllocPool* pool) const override;
  KtVector4 upVector = {0.0f, 1.0f, 0.0f, 0.0f};  // world up without "upVector"
};

class Property_CameraType : public TrackSpaceProperty {
public:
  Property_CameraType() : TrackSpaceProperty(kCameraType) {}
  bool isValid() const override { return typeId != nullptr; }
  void debugPrint(float x, float y, float& lineOffset, float lineHeight) const override;
  void readData(KtIXmlReader& reader, TrackSpace& space) override;
  const char* dataElement() const override { return "Property_CameraType"; }
  TrackSpaceProperty* clone(KtIAllocPool* pool) const override;
  const GameValueEntry* typeId = nullptr;
};

class Property_PostEventCamera : public TrackSpaceProperty {
public:
  explicit Property_PostEventCamera(TrackSpaceSystem* system) : TrackSpaceProperty(kPostEventCamera), m_system(system) {}
  bool isValid() const override { return cameraName != -1; }
  void debugPrint(float x, float y, float& lineOffset, float lineHeight) const override;
  void readData(KtIXmlReader& reader, TrackSpace& space) override;
  const char* dataElement() const override { return "Property_PostEventCamera"; }
  TrackSpaceProperty* clone(KtIAllocPool* pool) const override;
  // The camera's world object, looked up by name (first "$" read as "_") once and kept.
  KtWorldObjectRecord* getCamera();
  // The name looked up: the table's name with its first "$" replaced by "_".
  static void lookupName(const char* name, char out[64]);

  int32_t cameraName = -1;
  KtWorldObjectRecord* camera = nullptr;

private:
  TrackSpaceSystem* m_system;
};

class Property_OwnTheCorner : public TrackSpaceProperty {
public:
  Property_OwnTheCorner() : TrackSpaceProperty(kOwnTheCorner) {}
  bool isValid() const override { return cornerId != -1; }
  void debugPrint(float x, float y, float& lineOffset, float lineHeight) const override;
  void readData(KtIXmlReader& reader, TrackSpace& space) override;
  const char* dataElement() const override { return "Property_OwnTheCorner"; }
  TrackSpaceProperty* clone(KtIAllocPool* pool) const override;
  int32_t cornerId = -1;
};

class Property_AiHint : public TrackSpaceProperty {
public:
  static const char* hintName(int32_t hint);
  Property_AiHint() : TrackSpaceProperty(kAiHint) {}
  bool isValid() const override { return hint != -1; }
  void debugPrint(float x, float y, float& lineOffset, float lineHeight) const override;
  void readData(KtIXmlReader& reader, TrackSpace& space) override;
  const char* dataElement() const override { return "Property_AiHint"; }
  TrackSpaceProperty* clone(KtIAllocPool* pool) const override;
  int32_t hint = -1;  // "minimumVariance" ... "sectorMissingShortcut": 0 to 19
  float value = 0.0f;
};

class Property_PitWarning : public TrackSpaceProperty {
public:
  explicit Property_PitWarning(TrackSpaceSystem* system) : TrackSpaceProperty(kPitWarning), m_system(system) {}
  bool isValid() const override { return warningName != -1; }
  void debugPrint(float x, float y, float& lineOffset, float lineHeight) const override;
  void readData(KtIXmlReader& reader, TrackSpace& space) override;
  const char* dataElement() const override { return "Property_PitWarning"; }
  TrackSpaceProperty* clone(KtIAllocPool* pool) const override;
  uint32_t priority = 0;
  int32_t warningName = -1;

private:
  TrackSpaceSystem* m_system;
};

class Property_PlaneIgnore : public TrackSpaceProperty {
public:
  Property_PlaneIgnore() : TrackSpaceProperty(kPlaneIgnore) {}
  bool isValid() const override { return plane != -1; }
  void debugPrint(float x, float y, float& lineOffset, float lineHeight) const override;
  void readData(KtIXmlReader& reader, TrackSpace& space) override;
  const char* dataElement() const override { return "Property_PlaneIgnore"; }
  TrackSpaceProperty* clone(KtIAllocPool* pool) const override;
  int32_t plane = -1;  // face index from 0
};
