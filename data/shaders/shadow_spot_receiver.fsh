// Spot shadow receiver: the material's colour, darkened where spot 0's depth map holds something
// nearer the light. The map is a perspective one, so the place is divided by w; behind the light
// or outside the cone's square everything is lit. The fit counts texture rows from the top while
// the device's targets count them from the bottom, hence 1 - v. g_shadowDepth0.w is the map's
// depth range: 0 when no light has the slot. g_shadowParams: x the depth bias, y the light left
// in shadow.
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D s_shadowSpot0;
uniform vec4 g_shadowDepth0;
uniform vec4 m_colour;
uniform vec4 g_shadowParams;
varying vec4 v_shadow;
void main() {
  float light = 1.0;
  if (g_shadowDepth0.w > 0.0 && v_shadow.w > 0.0) {
    vec3 p = v_shadow.xyz / v_shadow.w;
    vec2 uv = vec2(p.x, 1.0 - p.y);
    float depth = p.z * 0.5 + 0.5;
    bool inside = uv.x >= 0.0 && uv.x <= 1.0 && uv.y >= 0.0 && uv.y <= 1.0 && depth <= 1.0;
    if (inside && depth - g_shadowParams.x > texture2D(s_shadowSpot0, uv).r) light = g_shadowParams.y;
  }
  gl_FragColor = vec4(m_colour.rgb * light, m_colour.a);
}
