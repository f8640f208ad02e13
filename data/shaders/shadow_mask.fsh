// Shadow mask: each screen pixel back to the world through g_screenProj (the inverse
// view-projection) from the depth pass before the main scene, then into the nearest of three
// cascades round their points of interest; white where lit, black in shadow. A cascade the frame did not fill has a
// reach of 0 and is never chosen; past every cascade's reach is lit.
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
// the depths keep their bits: a lower-precision read bands the rebuilt points and the comparisons
precision highp sampler2D;
#else
precision mediump float;
#endif
uniform sampler2D s_depthBuffer;
uniform mat4 g_screenProj;
uniform mat4 g_clip2Depth0;
uniform mat4 g_clip2Depth1;
uniform mat4 g_clip2Depth2;
uniform vec4 g_shadowPOI0;
uniform vec4 g_shadowPOI1;
uniform vec4 g_shadowPOI2;
uniform vec4 g_shadowMapDim0;
uniform vec4 g_shadowMapDim1;
uniform vec4 g_shadowMapDim2;
uniform vec4 g_shadowLinearizedDepthAdj0;
uniform vec4 g_shadowLinearizedDepthAdj1;
uniform vec4 g_shadowLinearizedDepthAdj2;
uniform sampler2D s_shadowCascade0;
uniform sampler2D s_shadowCascade1;
uniform sampler2D s_shadowCascade2;
varying vec2 v_uv;
varying vec2 v_clip;

// 1 lit, 0 in shadow, at one point of the map: the four texels round it compared and weighted
// by the point's place among them (a comparison sampler's linear filtering).
float litAt(sampler2D map, vec4 dim, vec2 uv, float z) {
  vec2 texel = dim.wz;
  vec2 t = uv * dim.yx - 0.5;
  vec2 f = fract(t);
  vec2 at = (floor(t) + 0.5) * texel;
  float a = step(z, texture2D(map, at).r);
  float b = step(z, texture2D(map, at + vec2(texel.x, 0.0)).r);
  float c = step(z, texture2D(map, at + vec2(0.0, texel.y)).r);
  float d = step(z, texture2D(map, at + texel).r);
  return mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
}

// Four such look-ups half a texel about the point blend a shadow's edge over two texels, so the
// edges are soft; the bias keeps a surface from shadowing itself.
float cascade(sampler2D map, mat4 clip2Depth, vec4 poi, vec4 dim, vec4 adj, vec4 world) {
  vec4 s = world * clip2Depth;
  float z = s.z * 0.5 + 0.5 - (adj.x + 1.5 * dim.w);
  vec2 h = 0.5 * dim.wz;
  return 0.25 * (litAt(map, dim, s.xy - h, z) + litAt(map, dim, s.xy + h, z) + litAt(map, dim, s.xy + vec2(h.x, -h.y), z) +
                 litAt(map, dim, s.xy + vec2(-h.x, h.y), z));
}

void main() {
  float depth = texture2D(s_depthBuffer, v_uv).r;
  vec4 world = vec4(v_clip, depth * 2.0 - 1.0, 1.0) * g_screenProj;
  world /= world.w;
  float d0 = distance(world.xyz, g_shadowPOI0.xyz), d1 = distance(world.xyz, g_shadowPOI1.xyz);
  float lit = 1.0;
  if (d0 < g_shadowLinearizedDepthAdj0.z)
    lit = cascade(s_shadowCascade0, g_clip2Depth0, g_shadowPOI0, g_shadowMapDim0, g_shadowLinearizedDepthAdj0, world);
  else if (d1 < g_shadowLinearizedDepthAdj1.z)
    lit = cascade(s_shadowCascade1, g_clip2Depth1, g_shadowPOI1, g_shadowMapDim1, g_shadowLinearizedDepthAdj1, world);
  else if (distance(world.xyz, g_shadowPOI2.xyz) < g_shadowLinearizedDepthAdj2.z)
    lit = cascade(s_shadowCascade2, g_clip2Depth2, g_shadowPOI2, g_shadowMapDim2, g_shadowLinearizedDepthAdj2, world);
  gl_FragColor = vec4(lit, lit, lit, 1.0);
}
