// Writers of the renderer's post-process data: "PP" descriptions and the "SH" shader pairs their
// passes draw with. Shared by the post-process writer tool, the tests, the benchmarks and the
// fuzz seeds.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kt_post_process {

using Bytes = std::vector<uint8_t>;

inline void put32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
inline void putFloat(Bytes& out, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  put32(out, bits);
}
// A NUL-padded field of size bytes; longer text is cut to fill it.
inline void putName(Bytes& out, const std::string& text, size_t size) {
  for (size_t i = 0; i < size; ++i) out.push_back(i < text.size() ? uint8_t(text[i]) : 0);
}

struct Target {
  std::string reference;
  float width = 1.0f, height = 1.0f, depth = 1.0f;
  std::string format;  // "R8G8B8A8", "R16G16B16A16_FLOAT", ...; empty: the reference's
  uint32_t flags = 3;  // bits 0-2: width, height, depth relative to the reference
};

struct Constant {
  std::string name;
  float value[4] = {0, 0, 0, 0};
};

struct Texture {
  std::string binding, texture, sampler;
};

struct Input {
  std::string source;  // read when index is -1
  std::string texture, sampler;
  int32_t index = -1;
};

struct Pass {
  std::string name, shader;
  uint32_t flags = 0x12;  // bound before drawing, enabled
  std::vector<Constant> constants;
  std::vector<Texture> textures;
  std::vector<Input> inputs;
  std::string output;  // read when outputIndex is -1
  int32_t outputIndex = -1;
};

struct Description {
  std::string name;
  std::vector<Target> targets;
  std::vector<Pass> passes;

  // The asset bytes: 48-byte header, 112-byte targets, each pass's 100 bytes and its tables.
  Bytes write() const {
    Bytes out(8, 0);
    putName(out, name, 32);
    put32(out, uint32_t(targets.size()));
    put32(out, uint32_t(passes.size()));
    for (const Target& t : targets) {
      putName(out, "", 32);
      putName(out, t.reference, 32);
      putFloat(out, t.width);
      putFloat(out, t.height);
      putFloat(out, t.depth);
      putName(out, t.format, 32);
      put32(out, t.flags);
    }
    for (const Pass& p : passes) {
      putName(out, p.name, 16);
      putName(out, p.shader, 32);
      put32(out, p.flags);
      put32(out, uint32_t(p.constants.size()));
      put32(out, uint32_t(p.textures.size()));
      put32(out, uint32_t(p.inputs.size()));
      putName(out, p.output, 32);
      put32(out, uint32_t(p.outputIndex));
      for (const Constant& c : p.constants) {
        putName(out, c.name, 32);
        for (float v : c.value) putFloat(out, v);
      }
      for (const Texture& t : p.textures) {
        putName(out, t.binding, 32);
        putName(out, t.texture, 32);
        putName(out, t.sampler, 32);
      }
      for (const Input& in : p.inputs) {
        putName(out, in.source, 32);
        putName(out, in.texture, 32);
        putName(out, in.sampler, 32);
        put32(out, uint32_t(in.index));
      }
    }
    return out;
  }
};

// The full-screen vertex shader every pass shares: the grid's clip-space corners and their
// texture coordinates.
inline const char* screenVertexShader() {
  return "attribute vec2 a_position;\nvarying vec2 v_uv;\n"
         "void main() { v_uv = a_position * 0.5 + 0.5; gl_Position = vec4(a_position, 0.0, 1.0); }\n";
}

// An "SH" shader pair: name, vertex and pixel code, an optional rasteriser state (cull none,
// scissor off), no depth-stencil or blend state, no samplers.
inline Bytes shaderData(const std::string& shaderName, const std::string& vertex, const std::string& pixel,
                        bool rasteriser = true) {
  Bytes d(8, 0);
  putName(d, shaderName, 32);
  put32(d, uint32_t(vertex.size()));
  put32(d, uint32_t(48 + vertex.size()));
  d.insert(d.end(), vertex.begin(), vertex.end());
  d.resize(d.size() + 48, 0);
  put32(d, uint32_t(pixel.size()));
  put32(d, uint32_t(pixel.size()));  // the states follow the code
  d.insert(d.end(), pixel.begin(), pixel.end());
  put32(d, rasteriser ? 1u : 0u);
  if (rasteriser)
    for (uint32_t w : {2u, 1u, 0u, 0u, 0u, 0u}) put32(d, w);  // solid, cull none
  put32(d, 0);  // no depth-stencil state
  put32(d, 0);  // no blend state
  put32(d, 0);  // no samplers
  return d;
}

// The registry's key of a kind code ("PP", "SH").
inline uint32_t keyOf(const char* code) {
  return 0x50490000u | uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8;
}
// A blob of that kind with an empty header.
inline Bytes blobOf(const char* code) {
  Bytes blob;
  put32(blob, keyOf(code));
  put32(blob, 0);
  return blob;
}

// The pixel shaders of the sample effects.
inline const char* copyPixelShader() {
  return "precision mediump float;\nuniform sampler2D s_source;\nvarying vec2 v_uv;\n"
         "void main() { gl_FragColor = texture2D(s_source, v_uv); }\n";
}
// Five taps along one axis: g_direction (1, 0) horizontal, (0, 1) vertical, scaled by the
// source's texel size.
inline const char* blurPixelShader() {
  return "precision mediump float;\nuniform sampler2D s_source;\nuniform vec4 s_sourceDim;\n"
         "uniform vec4 g_direction;\nvarying vec2 v_uv;\n"
         "void main() {\n"
         "  vec2 texel = g_direction.xy * s_sourceDim.zw;\n"
         "  gl_FragColor = 0.375 * texture2D(s_source, v_uv)\n"
         "    + 0.25 * (texture2D(s_source, v_uv + texel) + texture2D(s_source, v_uv - texel))\n"
         "    + 0.0625 * (texture2D(s_source, v_uv + 2.0 * texel) + texture2D(s_source, v_uv - 2.0 * texel));\n"
         "}\n";
}
// Pulls the picture towards its centre by g_strength.x (0: a copy).
inline const char* radialBlurPixelShader() {
  return "precision mediump float;\nuniform sampler2D s_source;\nuniform vec4 g_strength;\nvarying vec2 v_uv;\n"
         "void main() {\n"
         "  vec2 toCentre = (vec2(0.5) - v_uv) * g_strength.x;\n"
         "  vec4 sum = vec4(0.0);\n"
         "  for (int i = 0; i < 6; ++i) sum += texture2D(s_source, v_uv + toCentre * float(i) / 6.0);\n"
         "  gl_FragColor = sum / 6.0;\n"
         "}\n";
}

// The two-pass blur: a horizontal pass from the scene into a half-size target, a vertical pass
// from there to the back buffer.
inline Description blurDescription(const std::string& name, const std::string& scene) {
  Description d;
  d.name = name;
  d.targets.push_back({scene, 0.5f, 0.5f, 1.0f, "R8G8B8A8", 3});
  Pass h;
  h.name = "blur_h";
  h.shader = "pp_blur";
  h.constants.push_back({"g_direction", {1, 0, 0, 0}});
  h.inputs.push_back({scene, "s_source", "filter_linear", -1});
  h.outputIndex = 0;
  Pass v;
  v.name = "blur_v";
  v.shader = "pp_blur";
  v.constants.push_back({"g_direction", {0, 1, 0, 0}});
  v.inputs.push_back({"", "s_source", "filter_linear", 0});
  v.output = "backbuffer";
  d.passes = {h, v};
  return d;
}

// A copy of the scene to the back buffer: the bypass of every sample effect.
inline Description copyDescription(const std::string& name, const std::string& scene) {
  Description d;
  d.name = name;
  Pass copy;
  copy.name = "final";
  copy.shader = "pp_copy";
  copy.inputs.push_back({scene, "s_source", "filter_point", -1});
  copy.output = "backbuffer";
  d.passes = {copy};
  return d;
}

// A pack of renderer resources as the renderer module loads it at start-up: the record count,
// then each record's blob key ("SH", "PP"), data size and data, padded to four bytes.
struct PackRecord {
  const char* code;
  Bytes data;
};
inline Bytes packOf(const std::vector<PackRecord>& records) {
  Bytes out;
  put32(out, uint32_t(records.size()));
  for (const PackRecord& r : records) {
    put32(out, keyOf(r.code));
    put32(out, uint32_t(r.data.size()));
    out.insert(out.end(), r.data.begin(), r.data.end());
    while (out.size() % 4 != 0) out.push_back(0);
  }
  return out;
}

// The sample game's radial blur step: six taps towards the centre, radiusScale.x texels of the
// source apart at the edge.
inline const char* radialStepPixelShader() {
  return "precision mediump float;\nuniform sampler2D s_source;\nuniform vec4 s_sourceDim;\n"
         "uniform vec4 radiusScale;\nvarying vec2 v_uv;\n"
         "void main() {\n"
         "  vec2 offset = (vec2(0.5) - v_uv) * radiusScale.x * s_sourceDim.zw * 4.0;\n"
         "  vec4 sum = vec4(0.0);\n"
         "  for (int i = 0; i < 6; ++i) sum += texture2D(s_source, v_uv + offset * float(i));\n"
         "  gl_FragColor = sum / 6.0;\n"
         "}\n";
}
// The scene to the screen: the blurred picture mixed in by radialIntensity.x where the distance
// from the centre passes from radialAperture.x to .y, the bloom added, and the corners darkened.
inline const char* finalMotionPixelShader() {
  return "precision mediump float;\nuniform sampler2D s_source;\nuniform sampler2D s_blur;\nuniform sampler2D s_bloom;\n"
         "uniform vec4 radialIntensity;\nuniform vec4 radialAperture;\nvarying vec2 v_uv;\n"
         "void main() {\n"
         "  vec2 d = v_uv - vec2(0.5);\n"
         "  float edge = smoothstep(radialAperture.x, radialAperture.y, length(d) * 2.0);\n"
         "  vec3 c = mix(texture2D(s_source, v_uv).rgb, texture2D(s_blur, v_uv).rgb, clamp(radialIntensity.x * edge, 0.0, 1.0));\n"
         "  c += texture2D(s_bloom, v_uv).rgb;\n"
         "  gl_FragColor = vec4(c * (1.0 - 1.3 * dot(d, d)), 1.0);\n"
         "}\n";
}
// The bloom's first step: the scene's glowing pixels, five taps along x of the source's texels.
// A material glows by the modifier it keeps in the scene's alpha as 1 / (1 + modifier), so the
// pixels' weight is 1 - alpha; everything else leaves alpha at 1 and adds nothing.
inline const char* glarePixelShader() {
  return "precision mediump float;\nuniform sampler2D s_source;\nuniform vec4 s_sourceDim;\nvarying vec2 v_uv;\n"
         "vec3 glow(vec2 at) { vec4 c = texture2D(s_source, at); return c.rgb * (1.0 - c.a); }\n"
         "void main() {\n"
         "  vec2 texel = vec2(s_sourceDim.z * 2.0, 0.0);\n"
         "  vec3 sum = 0.375 * glow(v_uv) + 0.25 * (glow(v_uv + texel) + glow(v_uv - texel))\n"
         "    + 0.0625 * (glow(v_uv + 2.0 * texel) + glow(v_uv - 2.0 * texel));\n"
         "  gl_FragColor = vec4(sum, 1.0);\n"
         "}\n";
}
// The bloom's second step: five taps along y, scaled by the narrow bloom scale (blurScales.x).
inline const char* combinePixelShader() {
  return "precision mediump float;\nuniform sampler2D s_source;\nuniform vec4 s_sourceDim;\nuniform vec4 blurScales;\n"
         "varying vec2 v_uv;\n"
         "void main() {\n"
         "  vec2 texel = vec2(0.0, s_sourceDim.w);\n"
         "  vec3 sum = 0.375 * texture2D(s_source, v_uv).rgb\n"
         "    + 0.25 * (texture2D(s_source, v_uv + texel).rgb + texture2D(s_source, v_uv - texel).rgb)\n"
         "    + 0.0625 * (texture2D(s_source, v_uv + 2.0 * texel).rgb + texture2D(s_source, v_uv - 2.0 * texel).rgb);\n"
         "  gl_FragColor = vec4(sum * blurScales.x, 1.0);\n"
         "}\n";
}

// The whole text of a file; empty when it cannot be read.
inline std::string textOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The shadow system's full-screen shader pairs from the project's files under shaderDir: the
// screen-space mask, and the pre-filter's copy and two blurs on the shadow quad's vertex stage.
// False when a file is missing.
inline bool shadowShaderRecords(const std::string& shaderDir, std::vector<PackRecord>& out) {
  const std::string quad = textOf(shaderDir + "/shadow_quad.vsh");
  for (const char* name : {"shadow_mask", "preFilterLinCopy", "preFilterGaussH", "preFilterGaussV"}) {
    std::string vertex = textOf(shaderDir + "/" + name + ".vsh");
    if (vertex.empty()) vertex = quad;
    const std::string pixel = textOf(shaderDir + "/" + name + ".fsh");
    if (vertex.empty() || pixel.empty()) return false;
    out.push_back({"SH", shaderData(name, vertex, pixel)});
  }
  return true;
}

// The sample game's screen effects. "main_pp": two radial blur steps of the scene into half-size
// targets ("radial_blur", "radial_blur2"), the front end's two-pass blur into the same targets
// ("fe_blur", "fe_blur2", off in a race), the bloom of the glowing materials at a quarter size
// ("glare1", "combine", scaled by the environment's "combine_blurScales"), and "final_motion",
// which mixes the blur into the scene's edges by the environment's "final_motion_radialIntensity",
// adds the bloom and darkens the corners. The environment sets the steps'
// "radial_blur_radiusScale" and "radial_blur2_radiusScale". "main_pp.bypass" is a plain copy.
// The shadow shaders from shaderDir follow; empty when one is missing.
inline Bytes samplePack(const std::string& shaderDir) {
  Description main;
  main.name = "main_pp";
  main.targets.push_back({"sceneColour", 0.5f, 0.5f, 1.0f, "R8G8B8A8", 3});
  main.targets.push_back({"sceneColour", 0.5f, 0.5f, 1.0f, "R8G8B8A8", 3});
  main.targets.push_back({"sceneColour", 0.25f, 0.25f, 1.0f, "R8G8B8A8", 3});
  main.targets.push_back({"sceneColour", 0.25f, 0.25f, 1.0f, "R8G8B8A8", 3});
  const auto passOf = [](const char* name, const char* shader, bool enabled, const char* source, int32_t from,
                         int32_t to) {
    Pass p;
    p.name = name;
    p.shader = shader;
    p.flags = enabled ? 0x12u : 0x02u;
    p.inputs.push_back({source, "s_source", "filter_linear", from});
    p.output = to < 0 ? "backbuffer" : "";
    p.outputIndex = to;
    return p;
  };
  Pass radial = passOf("radial_blur", "pp_radial_step", true, "sceneColour", -1, 0);
  radial.constants.push_back({"radiusScale", {2, 2, 2, 2}});
  Pass radial2 = passOf("radial_blur2", "pp_radial_step", true, "", 0, 1);
  radial2.constants.push_back({"radiusScale", {2, 2, 2, 2}});
  Pass blur = passOf("fe_blur", "pp_blur", false, "sceneColour", -1, 0);
  blur.constants.push_back({"g_direction", {1, 0, 0, 0}});
  Pass blur2 = passOf("fe_blur2", "pp_blur", false, "", 0, 1);
  blur2.constants.push_back({"g_direction", {0, 1, 0, 0}});
  Pass glare = passOf("glare1", "pp_glare", true, "sceneColour", -1, 2);
  Pass combine = passOf("combine", "pp_combine", true, "", 2, 3);
  combine.constants.push_back({"blurScales", {1.2f, 1.4f, 0, 0}});
  Pass final = passOf("final_motion", "pp_final_motion", true, "sceneColour", -1, -1);
  final.inputs.push_back({"", "s_blur", "filter_linear", 1});
  final.inputs.push_back({"", "s_bloom", "filter_linear", 3});
  final.constants.push_back({"radialIntensity", {0, 0, 0, 0}});
  final.constants.push_back({"radialAperture", {0.4f, 1.1f, 0, 0}});
  // unread by the shader; the environment uploads its post-process values once it exists
  final.constants.push_back({"luminanceParams", {1, 1, 1, 1}});
  main.passes = {radial, radial2, blur, blur2, glare, combine, final};
  std::vector<PackRecord> records = {
                 {"SH", shaderData("pp_copy", screenVertexShader(), copyPixelShader())},
                 {"SH", shaderData("pp_radial_step", screenVertexShader(), radialStepPixelShader())},
                 {"SH", shaderData("pp_blur", screenVertexShader(), blurPixelShader())},
                 {"SH", shaderData("pp_final_motion", screenVertexShader(), finalMotionPixelShader())},
                 {"SH", shaderData("pp_glare", screenVertexShader(), glarePixelShader())},
                 {"SH", shaderData("pp_combine", screenVertexShader(), combinePixelShader())},
                 {"PP", main.write()},
                 {"PP", copyDescription("main_pp.bypass", "sceneColour").write()}};
  if (!shadowShaderRecords(shaderDir, records)) return {};
  return packOf(records);
}

} // namespace kt_post_process
