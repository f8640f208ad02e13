// The pipeline script objects: their metatables and methods, each declaration ending in a record
// of the pipeline. Methods run inside the script's protected call: Lua errors longjmp out of them,
// so nothing here holds an object with a destructor across a Lua call.
#include "world/render/kt_renderer_scene_script.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "gfx/kt_gfx.h"
#include "gfx/kt_gfx_object.h"
#include "script/kt_script_context.h"
#include "platform/host/kt_device.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_rn_post_process_manager.h"
#include "render/kt_rn_parameter_scope_manager.h"
#include "render/shadows/kt_shadow_settings.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cmath>
#include <cstdio>
#include <cstring>

// Row 5 shares its code with row 8; it has a name of its own so that "R32G32B32A32_FLOAT" stays
// row 4's.
const KtRenderTargetFormat KtRenderTargetFormatTable::kFormats[kRows] = {
    {1, "RenderTarget2D", "R8G8B8A8", 0x2000},
    {1, "RenderTarget2D", "R8G8B8A8_SRGB", 0x2003},
    {1, "RenderTarget2D", "R10G10B10A2", 0x2004},
    {1, "RenderTarget2D", "R16G16B16A16_FLOAT", 0x2001},
    {1, "RenderTarget2D", "R32G32B32A32_FLOAT", 0x2002},
    {1, "RenderTarget2D", "X360_R32G32B32A32_FLOAT", 0x20002000},
    {1, "RenderTarget2D", "X360_R32_FLOAT", 0x20002001},
    {1, "RenderTarget2D", "X360_G32R32_FLOAT", 0x20002002},
    {1, "RenderTarget2D", "X360_G16R16_FLOAT", 0x20002000},
    {1, "RenderTarget2D", "PS3_X32_FLOAT", 0x30002000},
    {1, "RenderTarget2D", "DX11_R16_FLOAT", 0x40002000},
    {1, "RenderTarget2D", "DX11_R16_UNORM", 0x40002001},
    {1, "RenderTarget2D", "DX11_R16G16_FLOAT", 0x40002002},
    {1, "RenderTarget2D", "DX11_R16G16_UNORM", 0x40002003},
    {1, "RenderTarget2D", "DX11_R32_FLOAT", 0x40002004},
    {1, "RenderTarget2D", "DX11_R32G32_FLOAT", 0x40002005},
    {1, "RenderTarget2D", "CAFE_R32_FLOAT", 0x50002001},
    {1, "RenderTarget2D", "CAFE_G32R32_FLOAT", 0x50002002},
    {1, "RenderTarget2D", "CAFE_G16R16_FLOAT", 0x50002000},
    {3, "RenderTargetDepth", "D24", 0x3000},
    {3, "RenderTargetDepth", "EX_D16", 0x1003001},
    {3, "RenderTargetDepth", "EX_D16_COMPARE", 0x1003002},
    {3, "RenderTargetDepth", "EX_D24_COMPARE", 0x1003003},
    {4, "RenderTargetCube", "R8G8B8A8", 0x2000},
    {4, "RenderTargetCube", "R16G16B16A16_FLOAT", 0x2001},
    {4, "RenderTargetCube", "R32G32B32A32_FLOAT", 0x2002},
    {5, "DepthStencilTarget", "D16", 0x5000},
    {5, "DepthStencilTarget", "D24S8", 0x5001},
    {6, "MSAARenderTarget", "R8G8B8A8", 0x4000},
    {6, "MSAARenderTarget", "R8G8B8A8_SRGB", 0x2003},
    {6, "MSAARenderTarget", "R10G10B10A2", 0x2004},
    {6, "MSAARenderTarget", "R16G16B16A16_FLOAT", 0x4001},
    {6, "MSAARenderTarget", "R32G32B32A32_FLOAT", 0x4002},
    {7, "MSAADepthStencilTarget", "D16", 0x6000},
    {7, "MSAADepthStencilTarget", "D24S8", 0x6001},
};

// Linear search from row 0, so where a code occurs more than once the first row wins: 0x2003 gives
// row 1, the RenderTarget2D entry, and never row 29 of MSAARenderTarget, which has the same code.
// Code that needs the class of a target must take it from the row's kind and not from its code. An
// unknown code gives -1, which callers have to test before indexing.
int32_t KtRenderTargetFormatTable::findRow(uint32_t code) {
  for (uint32_t i = 0; i < kRows; ++i)
    if (kFormats[i].code == code) return int32_t(i);
  return -1;
}

// The top byte of a code marks a platform-specific format, and a row counts as supported only when
// that byte is zero. 0x2001 >> 24 is 0 and passes; 0x40002000 >> 24 is 0x40 and 0x1003001 >> 24 is
// 1, so both are refused. The device plays no part in the answer. The range test comes first so
// that a bad row never indexes the table.
bool KtRenderTargetFormatTable::isSupported(const KtGfx*, uint32_t row) {
  return row < kRows && (kFormats[row].code >> 24) == 0;
}

namespace {

using Binding = KtRendererSceneScript::Binding;
// Size of each name buffer, terminator included, so names are told apart by their first 31
// characters.
constexpr uint32_t kNameSize = 32;
constexpr uint32_t kMaxTargetSize = 16384;
constexpr uint32_t kMaxMappings = 32;
constexpr uint32_t kMaxScopes = 8;

// Ties one script object to its code: global is the variable scripts use, shortName the registry
// key of its metatable and the type that self() checks for, and method the name under which
// function is stored in that metatable.
struct ClassInfo {
  const char* global;
  const char* shortName;
  const char* method;
  lua_CFunction function;
};

// ---- property readers: a missing property gives the default, a wrong type Lua's conversion

bool readString(lua_State* L, int table, const char* key, char (&out)[kNameSize]) {
  lua_getfield(L, table, key);
  const int type = lua_type(L, -1);
  const bool present = type == LUA_TSTRING || type == LUA_TNUMBER;
  // Tables, booleans and functions count as missing; numbers are accepted and converted on the
  // stack copy, which leaves the script's table unchanged. The copy has to be made before the pop,
  // since the string may be collected once nothing on the stack refers to it. When nothing is
  // read, out becomes empty, so callers may use the buffer without testing the result.
  if (present) (void)KtString::copyBounded(out, lua_tostring(L, -1), kNameSize);  // longer names are cut
  lua_pop(L, 1);
  if (!present) out[0] = 0;
  return present;
}

// The default stands in for nil only. A value that can't be converted reads as 0: clearDepth =
// true gives 0, not the 1 that setDeclare passes as the default.
double readNumber(lua_State* L, int table, const char* key, double otherwise) {
  lua_getfield(L, table, key);
  const double value = lua_isnil(L, -1) ? otherwise : lua_tonumber(L, -1);
  lua_pop(L, 1);
  return value;
}

// Integers come through doubles: truncated and held to the range (NaN gives 0).
int64_t clampInteger(double value, double low, double high) {
  // NaN fails both range comparisons below and would reach the cast, where converting it to an
  // integer is undefined. It's the one value that isn't equal to itself.
  if (!(value == value)) return 0;
  if (value < low) value = low;
  if (value > high) value = high;
  return int64_t(value);
}
uint32_t readUnsigned(lua_State* L, int table, const char* key, uint32_t otherwise = 0) {
  // Clamping instead of wrapping keeps later limit checks meaningful: a width of 1e10 becomes
  // 4294967295 and is refused as too large, where a wrapped value might have passed. Negative
  // numbers become 0.
  return uint32_t(clampInteger(readNumber(L, table, key, otherwise), 0.0, 4294967295.0));
}
int32_t readInteger(lua_State* L, int table, const char* key) {
  return int32_t(clampInteger(readNumber(L, table, key, 0.0), -2147483648.0, 2147483647.0));
}
float readFloat(lua_State* L, int table, const char* key, float otherwise) {
  const double value = readNumber(L, table, key, otherwise);
  // Infinities, NaN and magnitudes of 3.0e38 or more give 0, not the default. The bound lies just
  // under the largest float, so the narrowing conversion stays within range.
  return std::isfinite(value) && std::fabs(value) < 3.0e38 ? float(value) : 0.0f;
}

bool readBool(lua_State* L, int table, const char* key, bool otherwise) {
  lua_getfield(L, table, key);
  // Lua's truth rule applies: everything but nil and false is true, so a script that writes
  // enableClear = 0 switches clearing on. Nil gives the default.
  const bool value = lua_isnil(L, -1) ? otherwise : lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  return value;
}
// Whether key is present (not nil).
bool has(lua_State* L, int table, const char* key) {
  lua_getfield(L, table, key);
  const bool present = !lua_isnil(L, -1);
  lua_pop(L, 1);
  return present;
}

// Up to max strings of the array field key (a single string when asSingle names one).
uint32_t readNames(lua_State* L, int table, const char* key, char (*out)[kNameSize], uint32_t max) {
  lua_getfield(L, table, key);
  uint32_t count = 0;
  if (lua_istable(L, -1)) {
    const int list = lua_gettop(L);
    const size_t length = lua_objlen(L, list);
    for (size_t i = 1; i <= length && count < max; ++i) {
      lua_rawgeti(L, list, int(i));
      // Elements that aren't strings are passed over without leaving a gap: {"a", 5, "b"} gives
      // two names, a and b. Numbers aren't converted here, unlike in readString.
      if (lua_type(L, -1) == LUA_TSTRING) (void)KtString::copyBounded(out[count++], lua_tostring(L, -1), kNameSize);
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
  return count;
}

// Checks a call of the form object:method{...}: argument 1 must be the userdata with the metatable
// shortName, argument 2 a table. Either failure raises a Lua error and doesn't return. The
// userdata holds only a pointer to the Binding, so each call sees the pipeline, parameters and
// reload flag as they are at that moment.
Binding* self(lua_State* L, const char* shortName) {
  auto** binding = static_cast<Binding**>(luaL_checkudata(L, 1, shortName));
  luaL_checktype(L, 2, LUA_TTABLE);
  return *binding;
}

// ---- the methods

int renderTargetDeclare(lua_State* L) {
  // All properties are read and checked before the pipeline is touched, so a declaration that
  // raises an error leaves no half-made target behind. The checks also run when no pipeline is
  // set, which means a bad script is reported in that state too.
  Binding* b = self(L, "RnSnScRT");
  char name[kNameSize], symbol[kNameSize], scope[kNameSize];
  (void)readString(L, 2, "name", name);
  const uint32_t width = readUnsigned(L, 2, "width"), height = readUnsigned(L, 2, "height");
  uint32_t mips = readUnsigned(L, 2, "mipCount");
  const uint32_t samples = readUnsigned(L, 2, "msaaLevel"), row = readUnsigned(L, 2, "format");
  const bool hasSymbol = readString(L, 2, "shaderSymbol", symbol);
  const bool hasScope = readString(L, 2, "scope", scope);
  if (width > kMaxTargetSize || height > kMaxTargetSize)
    return luaL_error(L, "renderTarget '%s': %d x %d is larger than %d", name, int(width), int(height),
                      int(kMaxTargetSize));
  // The format property is a row number as published by registerTypes, such as
  // RenderTarget2D.R32G32B32A32_FLOAT, which is 4. It isn't a format code. A missing format reads
  // as 0 and selects row 0, R8G8B8A8.
  if (row >= KtRenderTargetFormatTable::kRows) return luaL_error(L, "renderTarget '%s': no format row %d", name, int(row));
  if (samples > 16) return luaL_error(L, "renderTarget '%s': msaaLevel %d", name, int(samples));
  if (mips == 0) mips = 1;
  KtRenderPipeline* pipeline = b->pipeline;
  if (pipeline == nullptr) return 0;
  // On a reload the existing target is looked up and its description overwritten, so pointers that
  // sets and scenes hold to it stay good. A name that is new in the reloaded script still gets
  // created.
  KtRenderTarget* target = b->reloading ? pipeline->findRenderTarget(name) : nullptr;
  if (target == nullptr) target = pipeline->createRenderTarget(name);
  if (target == nullptr) return 0;  // refused and logged by the pipeline
  // Scope 0 is used when no scope is named, when the name is unknown, or when no parameter system
  // is set; none of these stops the declaration. A scope must therefore be declared before the
  // targets that name it.
  uint32_t scopeId = 0;
  if (hasScope && b->parameters != nullptr) {
    const KtRnScope* found = b->parameters->findScope(scope);
    scopeId = found != nullptr ? found->index : 0;
  }
  const KtRenderTargetFormat& format = KtRenderTargetFormatTable::kFormats[row];
  KtRenderPipeline::setRenderTargetDescription(target, format.kind, width, height, 1, format.code, samples, mips,
                                               hasSymbol ? symbol : nullptr, scopeId);
  // The symbol is declared on the first load only; a reload still passes it to the target's
  // description but doesn't declare it again. A failure is logged and the target is kept.
  if (hasSymbol && !b->reloading && b->parameters != nullptr) {
    if (KtErrorCode code = b->parameters->declareShaderSymbol(symbol))
      KtLog::outputArgs("ENGINE", "renderTarget '%s': shader symbol '%s' not declared (code %d)\n", name, symbol, code);
  }
  return 0;
}

int regionDeclare(lua_State* L) {
  Binding* b = self(L, "RnSnScRTLR");
  char name[kNameSize];
  (void)readString(L, 2, "name", name);
  const uint32_t width = readUnsigned(L, 2, "width"), height = readUnsigned(L, 2, "height");
  uint32_t pixelSize = readUnsigned(L, 2, "pixelSize");
  const uint32_t pitch = readUnsigned(L, 2, "pitch"), budget = readUnsigned(L, 2, "memoryBudget");
  if (width > kMaxTargetSize || height > kMaxTargetSize)
    return luaL_error(L, "renderTargetLayoutRegion '%s': %d x %d is larger than %d", name, int(width), int(height),
                      int(kMaxTargetSize));
  // a pitch without a width says nothing of the pixel size
  if (pixelSize == 0) pixelSize = pitch != 0 && width != 0 && pitch / width != 0 ? pitch / width : 4;
  if (b->pipeline == nullptr) return 0;
  KtRenderTargetLayoutRegion* region = b->reloading ? b->pipeline->findLayoutRegion(name) : nullptr;
  if (region == nullptr) region = b->pipeline->createLayoutRegion(name);
  if (region != nullptr) KtRenderPipeline::setRegionDescription(region, width, height, pixelSize, budget);
  return 0;
}

// Named fields of the table describe the group, and its array part lists the members, each a table
// with target, left and top. The region and the targets are looked up by name, so they must have
// been declared earlier in the script.
int groupList(lua_State* L) {
  Binding* b = self(L, "RnSnScRTLG");
  char name[kNameSize], regionName[kNameSize], targetName[kNameSize];
  (void)readString(L, 2, "name", name);
  (void)readString(L, 2, "region", regionName);
  const bool autoMode = readBool(L, 2, "autoMode", false);
  const bool overlap = readBool(L, 2, "overlap", false);
  const size_t count = lua_objlen(L, 2);
  for (size_t i = 1; i <= count; ++i) {  // every member is a table, checked before anything is made
    lua_rawgeti(L, 2, int(i));
    luaL_checktype(L, -1, LUA_TTABLE);
    lua_pop(L, 1);
  }
  KtRenderPipeline* pipeline = b->pipeline;
  if (pipeline == nullptr) return 0;
  KtRenderTargetLayoutGroup* group = b->reloading ? pipeline->findLayoutGroup(name) : nullptr;
  if (group == nullptr) group = pipeline->createLayoutGroup(name);
  if (group == nullptr) return 0;  // logged
  // Automatic layout overrides overlap: the overlap flag passed on is 1 only when autoMode is off
  // and overlap is on. The region may be null if its name is unknown.
  KtRenderPipeline::setGroupDescription(group, pipeline->findLayoutRegion(regionName), autoMode ? 1 : 0,
                                        autoMode || !overlap ? 0 : 1);
  for (size_t i = 1; i <= count; ++i) {
    lua_rawgeti(L, 2, int(i));
    const int member = lua_gettop(L);
    (void)readString(L, member, "target", targetName);
    // A member whose target is unknown is left out without a message and the others are still
    // placed. In automatic mode each target is attached at 0, 0 for the time being, whatever left
    // and top say.
    KtRenderTarget* target = pipeline->findRenderTarget(targetName);
    if (target != nullptr)
      KtRenderPipeline::setRenderTargetPlacement(target, group, autoMode ? 0 : readInteger(L, member, "left"),
                                                 autoMode ? 0 : readInteger(L, member, "top"));
    lua_pop(L, 1);
  }
  // Layout has to wait until every member has been attached to the group by the loop above, and it
  // needs a region to place them in. If it fails, the group and its members stay declared and only
  // a log line tells of it.
  if (autoMode && group->region != nullptr) {
    if (KtErrorCode code = pipeline->layoutGroup(group, 32, 32, 32, 32, 32))
      KtLog::outputArgs("ENGINE", "renderTargetLayoutGroup '%s' not laid out (code %d)\n", name, code);
  }
  return 0;
}

// Declares a set of up to four colour targets and a depth target, each with a flag for restoring
// its contents. Strings are copied out of Lua first, then the set is found or created, then the
// names are resolved against targets declared earlier.
int setDeclare(lua_State* L) {
  Binding* b = self(L, "RnSnScRTS");
  static const char* const kColours[4] = {"colour0", "colour1", "colour2", "colour3"};
  static const char* const kRestores[4] = {"restoreColour0", "restoreColour1", "restoreColour2", "restoreColour3"};
  char name[kNameSize], colours[4][kNameSize], depth[kNameSize];
  (void)readString(L, 2, "name", name);
  bool hasColour[4], restore[4];
  for (uint32_t i = 0; i < 4; ++i) {
    hasColour[i] = readString(L, 2, kColours[i], colours[i]);
    restore[i] = readBool(L, 2, kRestores[i], false);
  }
  const bool hasDepth = readString(L, 2, "depth", depth);
  const bool restoreDepth = readBool(L, 2, "restoreDepth", false);
  const uint32_t clearColour = readUnsigned(L, 2, "clearColour");
  const float clearDepth = readFloat(L, 2, "clearDepth", 1.0f);
  const uint32_t clearStencil = readUnsigned(L, 2, "clearStencil");
  KtRenderPipeline* pipeline = b->pipeline;
  if (pipeline == nullptr) return 0;
  KtRenderTargetSet* set = b->reloading ? pipeline->findRenderTargetSet(name) : nullptr;
  if (set == nullptr) set = pipeline->createRenderTargetSet(name);
  if (set == nullptr) return 0;  // logged
  for (uint32_t i = 0; i < 4; ++i) {
    // The slot number follows the property name, not the count of targets found. With colour0 and
    // colour2 given, slots 0 and 2 are set and slot 1 isn't touched. An unknown name is treated
    // like an absent one.
    KtRenderTarget* target = hasColour[i] ? pipeline->findRenderTarget(colours[i]) : nullptr;
    if (target != nullptr) KtRenderPipeline::setSetColour(set, target, i, restore[i] ? 1 : 0);
  }
  if (KtRenderTarget* target = hasDepth ? pipeline->findRenderTarget(depth) : nullptr)
    KtRenderPipeline::setSetDepth(set, target, restoreDepth ? 1 : 0);
  set->clearColour = clearColour;
  set->clearDepth = clearDepth;
  set->clearStencil = clearStencil;
  return 0;
}

int samplerContextDeclare(lua_State* L) {
  Binding* b = self(L, "RnSnScGSC");
  char name[kNameSize];
  (void)readString(L, 2, "name", name);
  // Looking the name up first makes a repeated declaration harmless, which is why this method
  // doesn't need to consult the reload flag. An empty or missing name declares nothing.
  if (name[0] != 0 && b->pipeline != nullptr && b->pipeline->findGlobalSamplerContext(name) == nullptr)
    (void)b->pipeline->createGlobalSamplerContext(name);  // a refusal is logged
  return 0;
}

int cameraDeclare(lua_State* L) {
  Binding* b = self(L, "RnSnScCamera");
  // Cameras aren't changed by a reload; the table isn't even read then. Otherwise both lens tables
  // are read before createCamera, because luaL_checktype can leave the function, and an
  // orthographic or perspective value of the wrong type must not leave a camera without its lens.
  if (b->reloading || b->pipeline == nullptr) return 0;
  char name[kNameSize];
  (void)readString(L, 2, "name", name);
  float ortho[6] = {};
  lua_getfield(L, 2, "orthographic");
  const bool hasOrtho = !lua_isnil(L, -1);
  if (hasOrtho) {
    luaL_checktype(L, -1, LUA_TTABLE);
    // The values are stored as left, right, top, bottom, near, far, but setOrthographic is called
    // with left, top, right, bottom, which is why indices 2 and 1 are swapped in that call. Change
    // both places together.
    const char* keys[6] = {"left", "right", "top", "bottom", "near", "far"};
    for (uint32_t i = 0; i < 6; ++i) ortho[i] = readFloat(L, lua_gettop(L), keys[i], 0.0f);
  }
  lua_pop(L, 1);
  float lens[5] = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f};  // fov, near, far, pixelAspect, zFarLimit
  lua_getfield(L, 2, "perspective");
  const bool hasPerspective = !lua_isnil(L, -1);
  bool hasFarLimit = false;
  if (hasPerspective) {
    luaL_checktype(L, -1, LUA_TTABLE);
    const int table = lua_gettop(L);
    lens[0] = readFloat(L, table, "fov", 0.0f);
    lens[1] = readFloat(L, table, "near", 0.0f);
    lens[2] = readFloat(L, table, "far", 0.0f);
    lens[3] = readFloat(L, table, "pixelAspect", 1.0f);
    hasFarLimit = has(L, table, "zFarLimit");
    lens[4] = readFloat(L, table, "zFarLimit", 0.0f);
  }
  lua_pop(L, 1);
  KtRenderPipelineCamera* camera = b->pipeline->createCamera(name);
  if (camera == nullptr) return 0;  // a declared name keeps its first camera (logged)
  if (hasOrtho) KtRenderPipeline::setOrthographic(camera, ortho[0], ortho[2], ortho[1], ortho[3], ortho[4], ortho[5]);
  if (hasPerspective) {
    // Whether zFarLimit was given is tracked apart from its value, so an explicit 0 still sets the
    // range while an absent one leaves the camera's range alone. A camera given both lens tables
    // gets the orthographic call first and the perspective one after it.
    if (hasFarLimit) KtRenderPipeline::setFarRange(camera, 0.0f, lens[4]);
    // a fov at or below 0 is refused and logged; the camera keeps its lens
    (void)KtRenderPipeline::setPerspective(camera, lens[0], lens[1], lens[2], lens[3], 0);
  }
  return 0;
}

int viewportDeclare(lua_State* L) {
  Binding* b = self(L, "RnSnScView");
  char name[kNameSize];
  (void)readString(L, 2, "name", name);
  const float left = readFloat(L, 2, "left", 0.0f), top = readFloat(L, 2, "top", 0.0f);
  const float right = readFloat(L, 2, "right", 0.0f), bottom = readFloat(L, 2, "bottom", 0.0f);
  const float width = readFloat(L, 2, "width", 0.0f), height = readFloat(L, 2, "height", 0.0f);
  if (b->pipeline == nullptr) return 0;
  KtRenderPipelineViewport* viewport = b->reloading ? b->pipeline->findViewport(name) : nullptr;
  if (viewport == nullptr) viewport = b->pipeline->createViewport(name);
  if (viewport == nullptr) return 0;  // logged
  // A size is used only if both width and height are nonzero; otherwise the edges decide. left
  // 0.25 and right 0.75 give a width of 0.5. A width given without a height is ignored in favour
  // of right and bottom.
  if (width != 0.0f && height != 0.0f)
    KtRenderPipeline::setViewportRect(viewport, left, top, width, height);
  else
    KtRenderPipeline::setViewportRect(viewport, left, top, right - left, bottom - top);
  // A viewport found on a reload may still hold a pixel rectangle that belongs to its former
  // fractions, so it is cleared along with the new description.
  viewport->x = viewport->y = viewport->pixelWidth = viewport->pixelHeight = 0;
  return 0;
}

int postProcessDeclare(lua_State* L) {
  Binding* b = self(L, "RnSnScPost");
  if (b->reloading || b->pipeline == nullptr) return 0;
  char name[kNameSize], description[kNameSize];
  (void)readString(L, 2, "name", name);
  (void)readString(L, 2, "description", description);
  KtRenderPostProcessMapping pairs[kMaxMappings];
  uint32_t count = 0;
  lua_getfield(L, 2, "mapping");
  if (lua_istable(L, -1)) {
    const int table = lua_gettop(L);
    // A nil key starts the walk. lua_next takes the previous key from the stack and pushes the
    // next key and value, so each pass must end with the key alone on top. The order of the pairs
    // is unspecified, and nothing may depend on it.
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
      // only string keys: converting a number key in place would break the walk
      if (lua_type(L, -2) == LUA_TSTRING && (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER)) {
        // Exactly 32 mappings fit. The 33rd raises the error before the write past the array, and
        // before the post-process is created, so nothing of the declaration remains.
        if (count == kMaxMappings) return luaL_error(L, "postProcess '%s': more than %d mappings", name, int(kMaxMappings));
        // The conversion to a string is done on a copy of the value. With that copy on top the key
        // sits at -3, no longer at -2.
        lua_pushvalue(L, -1);
        (void)KtString::copyBounded(pairs[count].key, lua_tostring(L, -3), sizeof(pairs[count].key));
        (void)KtString::copyBounded(pairs[count].value, lua_tostring(L, -1), sizeof(pairs[count].value));
        lua_pop(L, 1);
        ++count;
      }
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
  KtRenderPipelinePostProcess* postProcess = b->pipeline->createPostProcess(name);
  if (postProcess == nullptr) return 0;  // logged
  // Until post-process descriptions load, the script names the description's passes: the
  // post-process service gives them to every instance made from it.
  lua_getfield(L, 2, "passes");
  // The list is read from index 1 up to the first element that isn't a string, so a number or a
  // gap ends it. Passes belong to the description name, not to this post-process, and one that
  // can't be added is logged without stopping the rest.
  if (lua_istable(L, -1)) {
    KtRnPostProcessManager* manager = b->pipeline->postProcessManager();
    for (int i = 1;; ++i) {
      lua_rawgeti(L, -1, i);
      if (lua_type(L, -1) != LUA_TSTRING) {
        lua_pop(L, 1);
        break;
      }
      const char* pass = lua_tostring(L, -1);
      if (manager == nullptr || manager->addDescriptionPass(description, pass) != 0)
        KtLog::outputArgs("ENGINE", "postProcess '%s': pass '%s' not added\n", name, pass);
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
  if (KtErrorCode code = b->pipeline->setPostProcessDescription(postProcess, description, pairs, count))
    KtLog::outputArgs("ENGINE", "postProcess '%s': mapping not kept (code %d)\n", name, code);
  return 0;
}

// Works through the parameter system alone; this object's binding is never given a pipeline. A
// name that isn't a string is ignored without an error, numbers included.
int scopeDeclare(lua_State* L) {
  Binding* b = self(L, "RnSnScParameter");
  if (b->reloading || b->parameters == nullptr) return 0;
  lua_getfield(L, 2, "name");
  if (lua_type(L, -1) == LUA_TSTRING) {
    char name[kNameSize];
    (void)KtString::copyBounded(name, lua_tostring(L, -1), kNameSize);
    if (KtErrorCode code = b->parameters->addScope(name))
      KtLog::outputArgs("ENGINE", "scope '%s' not declared (code %d)\n", name, code);
  }
  lua_pop(L, 1);
  return 0;
}

// Lets a scene refer to an object by name before anything else has made it. The order still
// matters for cameras: one created here without a lens takes the name, and a later camera
// declaration of that name finds it in use and doesn't apply its lens. An absent property gives
// null, as may a refused creation.
template <class R, class Find, class Create>
R* foundOrCreated(const char* name, bool present, Find find, Create create) {
  if (!present) return nullptr;
  R* found = find(name);
  return found != nullptr ? found : create(name);
}

// The position in the list is the sort type, so the order of the strings must not change:
// FrontToBack gives 2. The comparison is case-sensitive, and unknown text falls back to 0, the
// same as MaterialStandard.
uint32_t sortTypeOf(const char* text) {
  static const char* const kSortTypes[] = {"MaterialStandard", "BackToFront", "FrontToBack", "UIBackToFront2d",
                                           "UIBackToFront3d"};
  for (uint32_t i = 0; i < 5; ++i)
    if (std::strcmp(kSortTypes[i], text) == 0) return i;
  return 0;
}

// Fills the eight switches: 0 to 3 clear the colours, 4 depth, 5 stencil, 6 is begin and 7 is end,
// all on by default. A broader property hides the narrower ones just by being present: with
// enableClear = false and enableClearColour0 = true, all six clear switches are 0.
void readSwitches(lua_State* L, int t, KtRenderSceneDescription& d) {
  static const char* const kColours[4] = {"enableClearColour0", "enableClearColour1", "enableClearColour2",
                                          "enableClearColour3"};
  if (has(L, t, "enableClear")) {
    const uint8_t all = readBool(L, t, "enableClear", true) ? 1 : 0;
    for (uint32_t i = 0; i < 6; ++i) d.switches[i] = all;
  } else {
    if (has(L, t, "enableClearColour")) {
      const uint8_t colour = readBool(L, t, "enableClearColour", true) ? 1 : 0;
      for (uint32_t i = 0; i < 4; ++i) d.switches[i] = colour;
    } else {
      for (uint32_t i = 0; i < 4; ++i) d.switches[i] = readBool(L, t, kColours[i], true) ? 1 : 0;
    }
    if (has(L, t, "enableClearDepthStencil")) {
      d.switches[4] = d.switches[5] = readBool(L, t, "enableClearDepthStencil", true) ? 1 : 0;
    } else {
      d.switches[4] = readBool(L, t, "enableClearDepth", true) ? 1 : 0;
      d.switches[5] = readBool(L, t, "enableClearStencil", true) ? 1 : 0;
    }
  }
  d.switches[6] = readBool(L, t, "enableBegin", true) ? 1 : 0;
  d.switches[7] = readBool(L, t, "enableEnd", true) ? 1 : 0;
}

// One scene table at stack index t, appended to list.
void declareScene(lua_State* L, const Binding& b, KtRenderPipelineSceneList* list, int t) {
  // The caller has made sure that the pipeline isn't null. The whole description is gathered in d
  // first; the scene is created, linked and described at the end. Conditions, cameras, callbacks
  // and techniques are created on demand, while target sets, resolve targets and sampler contexts
  // must already exist, or they stay null.
  KtRenderPipeline& p = *b.pipeline;
  char name[kNameSize], value[kNameSize];
  (void)readString(L, t, "name", name);
  KtRenderSceneDescription d;
  bool present = readString(L, t, "condition", value);
  d.condition = foundOrCreated<KtRenderPipelineCondition>(
      value, present, [&](const char* n) { return p.findCondition(n); }, [&](const char* n) { return p.createCondition(n); });
  present = readString(L, t, "camera", value);
  d.camera = foundOrCreated<KtRenderPipelineCamera>(
      value, present, [&](const char* n) { return p.findCamera(n); }, [&](const char* n) { return p.createCamera(n); });
  present = readString(L, t, "poi", value);
  d.poi = foundOrCreated<KtRenderPipelineCamera>(
      value, present, [&](const char* n) { return p.findCamera(n); }, [&](const char* n) { return p.createCamera(n); });
  d.viewport = readString(L, t, "viewport", value) ? p.findViewport(value) : nullptr;
  // A missing or unknown viewport never leaves the scene without a name to fall back on: the
  // shared viewport called fullscreen is used, and created the first time it is needed.
  if (d.viewport == nullptr) {
    d.viewport = p.findViewport("fullscreen");
    if (d.viewport == nullptr) d.viewport = p.createViewport("fullscreen");
  }
  present = readString(L, t, "callback", value);
  d.callback = foundOrCreated<KtRenderPipelineCallback>(
      value, present, [&](const char* n) { return p.findCallback(n); }, [&](const char* n) { return p.createCallback(n); });
  d.targetSet = readString(L, t, "renderTargetSet", value) ? p.findRenderTargetSet(value) : nullptr;
  d.resolveTarget = readString(L, t, "resolveTarget", value) ? p.findRenderTarget(value) : nullptr;
  lua_getfield(L, t, "scbSize");
  // Only a real number replaces the default held by the description. A numeric string is ignored
  // here, although readNumber would convert it.
  if (lua_type(L, -1) == LUA_TNUMBER) d.scbSize = uint32_t(clampInteger(lua_tonumber(L, -1), 0.0, 16777216.0));
  lua_pop(L, 1);
  char techniqueNames[KtRenderPipelineScene::kMaxTechniques][kNameSize];
  uint32_t techniqueCount = 0;
  // The plural property takes precedence by presence alone: an empty techniques table gives no
  // techniques, and technique isn't looked at.
  if (has(L, t, "techniques"))
    techniqueCount = readNames(L, t, "techniques", techniqueNames, KtRenderPipelineScene::kMaxTechniques);
  else if (readString(L, t, "technique", techniqueNames[0]))
    techniqueCount = 1;
  KtRenderPipelineTechnique* techniques[KtRenderPipelineScene::kMaxTechniques] = {};
  for (uint32_t i = 0; i < techniqueCount; ++i) {
    KtRenderPipelineTechnique* technique = p.findTechnique(techniqueNames[i]);
    if (technique == nullptr) technique = p.createTechnique(techniqueNames[i]);
    // The count advances only for techniques obtained, so the array has no null in its used part.
    // d.techniques then points to this array on the stack, so d must not be used after this
    // function returns.
    if (technique != nullptr) techniques[d.techniqueCount++] = technique;
  }
  d.techniques = techniques;
  d.samplerContext = readString(L, t, "globalSamplerContext", value) ? p.findGlobalSamplerContext(value) : nullptr;
  char scopeNames[kMaxScopes][kNameSize];
  const uint32_t scopeCount = readNames(L, t, "scopes", scopeNames, kMaxScopes);
  const char* scopes[kMaxScopes];
  for (uint32_t i = 0; i < scopeCount; ++i) scopes[i] = scopeNames[i];
  if (b.parameters != nullptr) d.scopeSet = b.parameters->getScopeSet(scopeCount != 0 ? scopes : nullptr, scopeCount);
  // Accepts both signed and unsigned spellings of a 32-bit value. -1 is clamped as a signed number
  // and then wraps to 4294967295, the same bits that a script gets by writing 4294967295.
  d.userData = uint32_t(clampInteger(readNumber(L, t, "userData", 0.0), -2147483648.0, 4294967295.0));
  d.sortType = readString(L, t, "sortType", value) ? sortTypeOf(value) : 0;
  char flags[KtRenderPipeline::kFlagNames][kNameSize];
  const uint32_t flagCount = readNames(L, t, "flags", flags, KtRenderPipeline::kFlagNames);
  for (uint32_t i = 0; i < flagCount; ++i) d.flagMask |= p.sceneFlagBit(flags[i]);
  readSwitches(L, t, d);
  // a full name table gives the scene no bit
  const int32_t entry = p.registerSceneName(name);
  // The scene's own name becomes one bit of a mask made of 32-bit words: entry 37 sets bit 5 of
  // word 1. The names in sceneNames are added to the same mask, and a name listed twice changes
  // nothing.
  if (entry >= 0) d.sceneMask[entry / 32] |= 1u << (entry % 32);
  // further names the scene answers to (the player scenes whose models it draws)
  char names[KtRenderPipeline::kFlagNames][kNameSize];
  const uint32_t nameCount = readNames(L, t, "sceneNames", names, KtRenderPipeline::kFlagNames);
  for (uint32_t i = 0; i < nameCount; ++i) {
    const int32_t at = p.registerSceneName(names[i]);
    if (at >= 0) d.sceneMask[at / 32] |= 1u << (at % 32);
  }
  KtRenderPipelineScene* scene = p.createScene(name);
  if (scene == nullptr) return;  // logged
  KtRenderPipeline::insertSceneAfter(list, scene, KtRenderPipeline::lastScene(list));
  p.setSceneDescription(scene, d);
}

// lua_objlen sees only the array part and gives 0 for a table with nothing but named fields, so a
// walk step is needed to tell that from an empty table. lua_next pops the key and pushes nothing
// at the end, which leaves the stack balanced on both paths.
bool isEmptyTable(lua_State* L, int t) {
  lua_pushnil(L);
  if (lua_next(L, t) == 0) return true;
  lua_pop(L, 2);
  return false;
}

int sceneList(lua_State* L) {
  Binding* b = self(L, "RnSnScScene");
  if (b->reloading || b->pipeline == nullptr) return 0;
  char name[kNameSize];
  (void)readString(L, 2, "name", name);
  const size_t count = lua_objlen(L, 2);
  for (size_t i = 1; i <= count; ++i) {  // every element is a table
    lua_rawgeti(L, 2, int(i));
    luaL_checktype(L, -1, LUA_TTABLE);
    lua_pop(L, 1);
  }
  KtRenderPipelineSceneList* list = b->pipeline->createSceneList(name);
  if (list == nullptr) return 0;  // a declared list is not declared again (logged)
  for (size_t i = 1; i <= count; ++i) {
    lua_rawgeti(L, 2, int(i));
    const int element = lua_gettop(L);
    const size_t groupCount = lua_objlen(L, element);
    // An element without an array part is itself a scene; one with an array part is a group of
    // scenes. { name = "main", {name = "a"}, {{name = "b"}, {name = "c"}} } declares a, b and c in
    // that order. Empty tables are skipped, so they can serve as placeholders.
    if (groupCount == 0) {
      if (!isEmptyTable(L, element)) declareScene(L, *b, list, element);
    } else {
      for (size_t j = 1; j <= groupCount; ++j) {
        lua_rawgeti(L, element, int(j));
        luaL_checktype(L, -1, LUA_TTABLE);
        const int sceneTable = lua_gettop(L);
        // Groups go one level deep. In {{name = "b"}, {{name = "c"}}, {name = "d"}} only b is
        // declared, since the walk stops at the nested group. Its table has to be popped before
        // the break, because the pop after the loop removes only the group itself.
        if (lua_objlen(L, sceneTable) != 0) {  // a nested group ends the group
          lua_pop(L, 1);
          break;
        }
        if (!isEmptyTable(L, sceneTable)) declareScene(L, *b, list, sceneTable);
        lua_pop(L, 1);
      }
    }
    lua_pop(L, 1);
  }
  return 0;
}

// The order is fixed: entry i is given binding i in registerTypes, while setPipeline and
// setParameterSystem pick bindings by constants such as kScope. A row in another place would hand
// a method the wrong binding.
const ClassInfo kClasses[KtRendererSceneScript::kObjectCount] = {
    {"renderTarget", "RnSnScRT", "declare", &renderTargetDeclare},
    {"renderTargetLayoutRegion", "RnSnScRTLR", "declare", &regionDeclare},
    {"renderTargetLayoutGroup", "RnSnScRTLG", "list", &groupList},
    {"renderTargetSet", "RnSnScRTS", "declare", &setDeclare},
    {"globalSamplerContext", "RnSnScGSC", "declare", &samplerContextDeclare},
    {"camera", "RnSnScCamera", "declare", &cameraDeclare},
    {"viewport", "RnSnScView", "declare", &viewportDeclare},
    {"postProcess", "RnSnScPost", "declare", &postProcessDeclare},
    {"scene", "RnSnScScene", "list", &sceneList},
    {"scope", "RnSnScParameter", "declare", &scopeDeclare},
};

// Looks up prefix$key in the metatable (upvalue 1); the key cut to 29 characters.
void pushAccessor(lua_State* L, char prefix) {
  // Builds names such as g$width for a getter and s$width for a setter. The two prefix characters
  // leave 30 bytes of the buffer, terminator included. A key that isn't a string looks up the bare
  // prefix. The result, nil if there is no accessor, is left on the stack for the caller to test.
  char entry[32] = {prefix, '$'};
  const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : "";
  (void)KtString::copyBounded(entry + 2, key, 30);
  lua_getfield(L, lua_upvalueindex(1), entry);
}

int objectIndex(lua_State* L) {
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(1));
  if (!lua_isnil(L, -1)) return 1;
  lua_pop(L, 1);
  pushAccessor(L, 'g');
  if (!lua_isfunction(L, -1)) return 0;
  lua_pushvalue(L, 1);
  lua_call(L, 1, 1);
  return 1;
}

// Writing a field needs a setter. Without one the script gets an error, such as "Property not
// found: width" for renderTarget.width = 5, whereas reading the same field quietly gives nil.
int objectNewIndex(lua_State* L) {
  pushAccessor(L, 's');
  if (!lua_isfunction(L, -1)) {
    // lua_tostring gives null for keys that are neither strings nor numbers, and null must not
    // reach the %s of the message.
    const char* key = lua_type(L, 2) == LUA_TSTRING || lua_type(L, 2) == LUA_TNUMBER ? lua_tostring(L, 2) : "?";
    return luaL_error(L, "Property not found: %s", key);
  }
  lua_pushvalue(L, 1);
  lua_pushvalue(L, 3);
  lua_call(L, 2, 0);
  return 0;
}

// Carries the arguments through the single pointer that a protected call takes. It lives on the
// caller's stack, so registerTypes must not let Lua keep a pointer to it; the userdata point to
// the bindings instead.
struct Registration {
  KtRendererSceneScript::Binding* bindings;
  KtGfx* device;
};

// Expects the target table on top of the stack. Pushing the value moves the table to -2, and
// lua_setfield pops the value, so the table is on top again for the next field.
void setNumberField(lua_State* L, const char* key, double value) {
  lua_pushnumber(L, value);
  lua_setfield(L, -2, key);
}

// Leaves a table with width and height on the stack. Both are 0 if there is no device, no such
// back buffer, or no width yet, so scripts can read the fields without first testing for a second
// display.
void pushDisplay(lua_State* L, KtGfx* device, uint32_t display) {
  uint32_t width = 0, height = 0;
  KtGfxBackBuffer* back =
      device != nullptr && display < device->getBackBufferCount() ? device->getBackBuffer(display) : nullptr;
  if (back != nullptr && back->getWidth() > 0) {
    width = uint32_t(back->getWidth());
    height = uint32_t(back->getHeight());
  }
  lua_createtable(L, 0, 2);
  setNumberField(L, "width", width);
  setNumberField(L, "height", height);
}

void registerPlatform(lua_State* L) {
  static const char* const kTiers[4] = {"low", "medium", "high", "veryhigh"};
  static const char* const kDevices[29] = {
      "phone1", "phone3",        "phone3",       "phone4",       "phone4s",     "phone5",     "phone5c", "phone5s",
      "pod1",   "pod2",          "pod3",         "pod4",         "pod5",        "pad1",       "pad2",    "padmini",
      "pad3",   "pad4",          "pad5",         "padminiretina", "simulatorx86", "simulatorx64", "phonefuture",
      "podfuture", "padfuture", "devicefuture", "win",          "x360",        "ps3"};
  const KtDevice* device = KtDevice::getInfo();
  lua_createtable(L, 0, 7);
  // The other platforms are stored as false and not left out, so a script that tests one of these
  // names gets a boolean instead of nil.
  for (const char* key : {"win", "ps3", "x360", "wiiu"}) {
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, key);
  }
  lua_pushboolean(L, 1);
  lua_setfield(L, -2, "ios");
  // A tier outside 0 to 3 counts as low, and a device id outside the table gives "unknown". The
  // limits 4 and 29 are the array lengths written out, so adding a name means changing the limit
  // as well.
  const int32_t tier = device->tier >= 0 && device->tier < 4 ? device->tier : 0;
  lua_pushstring(L, kTiers[tier]);
  lua_setfield(L, -2, "capabilities");
  lua_pushstring(L, device->id >= 0 && device->id < 29 ? kDevices[device->id] : "unknown");
  lua_setfield(L, -2, "device");
  lua_setglobal(L, "platform");
}

// Runs inside the protected call with the Registration as its only argument. Metatables come
// first, since the objects made next are given them; then the format tables, the display sizes and
// the platform table are stored as globals.
int registerTypes(lua_State* L) {
  const Registration& r = *static_cast<const Registration*>(lua_touserdata(L, 1));
  for (const ClassInfo& info : kClasses) {
    // luaL_newmetatable pushes the table whether it is new or not. The extra copies exist because
    // lua_setglobal and lua_pushcclosure each pop what they use; the closures keep the metatable
    // as upvalue 1, where objectIndex and pushAccessor look for it.
    if (luaL_newmetatable(L, info.shortName) != 0) {
      // a later build finds the metatable of the first and only stores the method again
      lua_pushvalue(L, -1);
      lua_setglobal(L, info.shortName);
      lua_pushvalue(L, -1);
      lua_pushcclosure(L, &objectIndex, 1);
      lua_setfield(L, -2, "__index");
      lua_pushvalue(L, -1);
      lua_pushcclosure(L, &objectNewIndex, 1);
      lua_setfield(L, -2, "__newindex");
    }
    lua_pushcfunction(L, info.function);
    lua_setfield(L, -2, info.method);
    lua_pop(L, 1);
  }
  for (uint32_t i = 0; i < KtRendererSceneScript::kObjectCount; ++i) {
    // The userdata is just a pointer to a binding inside the KtRendererSceneScript. That object
    // must stay at its address for as long as scripts can reach the userdata. Registering again
    // makes new userdata and replaces the globals.
    auto** object = static_cast<KtRendererSceneScript::Binding**>(lua_newuserdata(L, sizeof(void*)));
    if (object == nullptr) return luaL_error(L, "Failed to create (ptr) %s", kClasses[i].shortName);
    *object = &r.bindings[i];
    luaL_getmetatable(L, kClasses[i].shortName);
    lua_setmetatable(L, -2);
    lua_setglobal(L, kClasses[i].global);
  }
  for (uint32_t row = 0; row < KtRenderTargetFormatTable::kRows; ++row) {
    const KtRenderTargetFormat& format = KtRenderTargetFormatTable::kFormats[row];
    if (format.kind < 1 || format.kind == 2 || format.kind > 7) continue;
    // Unsupported formats aren't published, so RenderTarget2D.DX11_R16_FLOAT is nil in a script
    // while the row numbers of the other formats stay the same.
    if (!KtRenderTargetFormatTable::isSupported(r.device, row)) continue;
    lua_getglobal(L, format.classTable);
    // Several rows share one class table, and a table from an earlier registration is reused along
    // with any fields that scripts added. Storing the row number lets the same format name differ
    // by class: R8G8B8A8 is 0 in RenderTarget2D, 23 in RenderTargetCube and 28 in
    // MSAARenderTarget.
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      lua_newtable(L);
      lua_pushvalue(L, -1);
      lua_setglobal(L, format.classTable);
    }
    setNumberField(L, format.name, row);
    lua_pop(L, 1);
  }
  pushDisplay(L, r.device, 0);
  lua_setglobal(L, "backbuffer");
  pushDisplay(L, r.device, 1);
  lua_setglobal(L, "backbuffer2");
  registerPlatform(L);
  return 0;
}

struct DisplaySize {
  uint32_t display, width, height;
};

// Updates the existing global table in place, so a script that kept a reference to backbuffer sees
// the new size. A new table is made only if the global isn't a table. Any display other than 0
// means backbuffer2, which relies on the range check in publishDisplaySize.
int publishDisplay(lua_State* L) {
  const DisplaySize& size = *static_cast<const DisplaySize*>(lua_touserdata(L, 1));
  const char* global = size.display == 0 ? "backbuffer" : "backbuffer2";
  lua_getglobal(L, global);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setglobal(L, global);
  }
  setNumberField(L, "width", size.width);
  setNumberField(L, "height", size.height);
  return 0;
}

// lua_pushstring makes its own copy of the text, so the source buffer may be changed or freed
// afterwards.
void setStringField(lua_State* L, const char* key, const char* value) {
  lua_pushstring(L, value);
  lua_setfield(L, -2, key);
}
void setBoolField(lua_State* L, const char* key, bool value) {
  lua_pushboolean(L, value ? 1 : 0);
  lua_setfield(L, -2, key);
}

// A new table {name, symbolName, width, height, rtFormat}: the format's row, or otherwise when
// no row has its code; answers the row (-1 for none).
int32_t pushTarget(lua_State* L, const char* name, const char* symbol, uint32_t width, uint32_t height,
                   uint32_t format, int32_t otherwise) {
  // Leaves the new table on the stack so that the caller can add its own fields before storing it;
  // the space reserved covers those too. A format code is turned back into a row number here:
  // 0x2001 becomes 3.
  lua_createtable(L, 0, 12);
  setStringField(L, "name", name);
  setStringField(L, "symbolName", symbol);
  setNumberField(L, "width", width);
  setNumberField(L, "height", height);
  const int32_t row = KtRenderTargetFormatTable::findRow(format);
  setNumberField(L, "rtFormat", row >= 0 ? row : otherwise);
  return row;
}

int publishShadows(lua_State* L) {
  const KtRnShadowScriptDescription& s = *static_cast<const KtRnShadowScriptDescription*>(lua_touserdata(L, 1));
  bool anyMap = false;
  lua_newtable(L);
  for (uint32_t n = 0; n < 4; ++n) {
    const KtRnShadowScriptDescription::Map& map = s.maps[n];
    // A map keeps its slot number as its index: with only slots 0 and 2 valid the table has keys 1
    // and 3. Scripts must test each index, because the length operator isn't dependable on a table
    // with gaps.
    if (map.valid == 0) continue;
    anyMap = true;
    // an unknown code is taken as the depth texture
    const int32_t row = pushTarget(L, map.name, map.symbolName, map.width, map.height, map.format, 12288);
    setBoolField(L, "isDepthFormatRT", row >= 0 ? map.isDepth != 0 : true);
    setStringField(L, "shaderTechniqueName", map.techniqueName);
    setBoolField(L, "isPreFiltered", map.preFiltered != 0);
    // The pre-filter fields exist only for maps that are pre-filtered, so scripts should look at
    // isPreFiltered before reading them. An unknown pre-filter format is published as -1.
    if (map.preFiltered != 0) {
      setNumberField(L, "preFilWidth", map.preFilWidth);
      setNumberField(L, "preFilHeight", map.preFilHeight);
      setNumberField(L, "preFilRtFormat", KtRenderTargetFormatTable::findRow(map.preFilFormat));
      setStringField(L, "preFilRtSymbolName", map.preFilSymbolName);
    }
    lua_rawseti(L, -2, int(n + 1));
  }
  lua_setglobal(L, "systemShadowMapTable");
  lua_newtable(L);
  for (uint32_t k = 0; k < 16; ++k) {
    const KtRnShadowScriptDescription::Intermediate& inter = s.intermediates[k];
    // An empty name marks an unused slot. As with the maps, the others keep their places and the
    // table may have gaps.
    if (inter.name[0] == 0) continue;
    (void)pushTarget(L, inter.name, inter.symbolName, inter.width, inter.height, inter.format, 8193);
    setBoolField(L, "isExclusive", inter.exclusive != 0);
    lua_rawseti(L, -2, int(k + 1));
  }
  lua_setglobal(L, "systemShadowPreFilterInterRtTable");
  lua_createtable(L, 0, 10);
  setNumberField(L, "numberOfCasades", s.cascadeCount);
  setBoolField(L, "usesPackedShadowMap", s.packedShadowMap != 0);
  setBoolField(L, "usesShadowMask", s.usesShadowMask != 0);
  setStringField(L, "shadowMaskName", s.maskName);
  setStringField(L, "shadowMaskSymbolName", s.maskSymbolName);
  setStringField(L, "rtDepthTargetPostfix", "_depth");
  setStringField(L, "rtColorTargetPostfix", "_col");
  setStringField(L, "preFilterRTPostfix", "_preFil");
  // With at least one valid map the set-up table also refers to the two tables published above.
  // They are the same tables, not copies, which is why they must be stored as globals first. With
  // no valid map the two fields are nil, while the globals themselves still exist but hold no
  // maps.
  if (anyMap) {
    lua_getglobal(L, "systemShadowMapTable");
    lua_setfield(L, -2, "shadowMapTable");
    lua_getglobal(L, "systemShadowPreFilterInterRtTable");
    lua_setfield(L, -2, "shadowPreFilterInterRtTable");
  }
  lua_setglobal(L, "systemShadowSetupTable");
  return 0;
}

} // namespace

void KtRnShadowScriptDescription::describe(const KtShadowDescriptorSet& set) {
  *this = KtRnShadowScriptDescription{};
  // snprintf cuts the text to 31 characters and always terminates it. The text goes through "%s"
  // so that a percent sign in a name isn't taken for a format directive.
  const auto copy = [](char (&out)[32], const char* text) { std::snprintf(out, sizeof(out), "%s", text); };
  for (uint32_t n = 0; n < 4; ++n) {
    const KtShadowDescriptor& d = set.maps[n];
    Map& map = maps[n];
    // A disabled map stays in its cleared state with valid at 0, and publishShadows then skips it.
    // The slots aren't packed together, so map n here is map n of the descriptor set.
    if (d.enabled == 0) continue;
    map.valid = 1;
    copy(map.name, d.mapName.c_str());
    copy(map.symbolName, d.samplerName.c_str());
    map.width = d.width;
    map.height = d.height;
    map.format = d.format;
    map.isDepth = d.isDepth;
    copy(map.techniqueName, d.mapKindName.c_str());
    map.preFiltered = d.preFilterFlags != 0 ? 1 : 0;
    map.preFilWidth = d.preFilterWidth;
    map.preFilHeight = d.preFilterHeight;
    map.preFilFormat = d.preFilterFormat;
    copy(map.preFilSymbolName, d.preFilSamplerName.c_str());
  }
  // Intermediates beyond the sixteenth are dropped, since that is all the description and
  // publishShadows have room for.
  for (uint32_t k = 0; k < set.intermediateCount && k < 16; ++k) {
    const KtShadowIntermediateTarget& t = set.intermediates[k];
    copy(intermediates[k].name, t.name.c_str());
    copy(intermediates[k].symbolName, t.second.c_str());
    intermediates[k].width = t.width;
    intermediates[k].height = t.height;
    intermediates[k].format = t.format;
  }
  cascadeCount = set.cascadeCount;
  packedShadowMap = set.packed;
  usesShadowMask = set.maskEnabled;
  copy(maskName, set.maskName.c_str());
  copy(maskSymbolName, set.maskSamplerName.c_str());
}

// The scope object is left out because it works on the parameter system and not on the pipeline.
// Passing null detaches the others: their methods then return without declaring anything, though
// most still check their arguments.
void KtRendererSceneScript::setPipeline(KtRenderPipeline* pipeline) {
  for (uint32_t i = 0; i < kObjectCount; ++i)
    if (i != kScope) m_bindings[i].pipeline = pipeline;
}

// These three are the objects whose methods use the parameter system: targets for scopes and
// shader symbols, scenes for scope sets, and scopes for their own declaration.
void KtRendererSceneScript::setParameterSystem(KtRnParameterScopeManager* parameters) {
  m_bindings[kRenderTarget].parameters = parameters;
  m_bindings[kScene].parameters = parameters;
  m_bindings[kScope].parameters = parameters;
}

// Chooses what running the script again does. While set, targets, layout regions, groups, target
// sets and viewports are found by name and updated, or created if new; cameras, post-processes,
// scene lists and scopes are left as they are. It must be set before the script runs and cleared
// before a first load.
void KtRendererSceneScript::setReloading(bool reloading) {
  for (Binding& binding : m_bindings) binding.reloading = reloading ? 1 : 0;
}

KtErrorCode KtRendererSceneScript::registerScriptTypes(KtScriptContext& context, KtGfx* device) {
  // The lock is held outside the protected call. A Lua error unwinds only as far as runProtected,
  // so the lock's destructor still runs and the mutex is released.
  KtMutexLock lock(context.getLock());
  Registration registration{m_bindings, device};
  return context.runProtected(&registerTypes, &registration, "registering the pipeline script types");
}

KtErrorCode KtRendererSceneScript::publishShadowSetup(KtScriptContext& context,
                                                      const KtRnShadowScriptDescription* shadows) {
  // No description counts as success and publishes nothing, so globals from an earlier call keep
  // their values. To clear them, pass a description without valid maps.
  if (shadows == nullptr) return 0;
  KtMutexLock lock(context.getLock());
  return context.runProtected(&publishShadows, const_cast<KtRnShadowScriptDescription*>(shadows),
                              "publishing the shadow set-up");
}

KtErrorCode KtRendererSceneScript::publishDisplaySize(KtScriptContext& context, uint32_t display, uint32_t width,
                                                      uint32_t height) {
  // Only displays 0 and 1 have a global to update. The check comes before the lock and keeps a bad
  // index from being published as backbuffer2.
  KT_FAIL_IF(display > 1, KtErr::kOutOfDomain, "renderer: no display %u", display);
  KtMutexLock lock(context.getLock());
  DisplaySize size{display, width, height};
  return context.runProtected(&publishDisplay, &size, "publishing the display size");
}
