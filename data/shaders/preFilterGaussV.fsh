// Pre-filter, third pass: the same Gaussian along y, into the map's pre-filtered target.
precision mediump float;
uniform sampler2D s_input;
uniform vec4 s_inputDim;
varying vec2 v_uv;
void main() {
  vec2 d = vec2(0.0, s_inputDim.w);
  float v = 0.375 * texture2D(s_input, v_uv).r + 0.25 * (texture2D(s_input, v_uv - d).r + texture2D(s_input, v_uv + d).r) +
            0.0625 * (texture2D(s_input, v_uv - 2.0 * d).r + texture2D(s_input, v_uv + 2.0 * d).r);
  gl_FragColor = vec4(v, v, v, 1.0);
}
