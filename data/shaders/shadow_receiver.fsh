// Shadow receiver: the material's colour, darkened where cascade 0's map holds something nearer
// the light. g_shadowParams: x the depth bias, y the light left in shadow. Outside the map
// everything is lit.
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D s_shadowCascade0;
uniform vec4 m_colour;
uniform vec4 g_shadowParams;
varying vec4 v_shadow;
void main() {
  vec2 uv = v_shadow.xy;
  float depth = v_shadow.z * 0.5 + 0.5;
  float stored = texture2D(s_shadowCascade0, uv).r;
  bool inside = uv.x >= 0.0 && uv.x <= 1.0 && uv.y >= 0.0 && uv.y <= 1.0;
  float light = inside && depth - g_shadowParams.x > stored ? g_shadowParams.y : 1.0;
  gl_FragColor = vec4(m_colour.rgb * light, m_colour.a);
}
