// Pre-filter, second pass: a five-tap Gaussian (1 4 6 4 1) / 16 along x.
precision mediump float;
uniform sampler2D s_input;
uniform vec4 s_inputDim;
varying vec2 v_uv;
void main() {
  vec2 d = vec2(s_inputDim.z, 0.0);
  float v = 0.375 * texture2D(s_input, v_uv).r + 0.25 * (texture2D(s_input, v_uv - d).r + texture2D(s_input, v_uv + d).r) +
            0.0625 * (texture2D(s_input, v_uv - 2.0 * d).r + texture2D(s_input, v_uv + 2.0 * d).r);
  gl_FragColor = vec4(v, v, v, 1.0);
}
