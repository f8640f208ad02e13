// A simple particle: the material's colour in a round spot, solid at the core, fading to the rim.
precision mediump float;
uniform vec4 m_colour;
varying vec2 v_uv;

void main() {
  float r = length(v_uv - vec2(0.5)) * 2.0;
  float a = 1.0 - smoothstep(0.5, 1.0, r);
  if (a <= 0.0) discard;
  gl_FragColor = vec4(m_colour.rgb, m_colour.a * a);
}
