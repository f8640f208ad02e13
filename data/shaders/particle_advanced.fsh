// An advanced particle: its own colour, tinted by the material's, in a round spot.
precision mediump float;
uniform vec4 m_colour;
varying vec2 v_uv;
varying vec4 v_colour;

void main() {
  float r = length(v_uv - vec2(0.5)) * 2.0;
  float a = (1.0 - smoothstep(0.5, 1.0, r)) * v_colour.a;
  if (a <= 0.0) discard;
  gl_FragColor = vec4(v_colour.rgb * m_colour.rgb, a * m_colour.a);
}
