// Pre-filter, first pass: the linear map down to a quarter of its size, each texel the mean of
// the four source texels round it. s_inputDim: source width, height, 1/width, 1/height.
precision mediump float;
uniform sampler2D s_input;
uniform vec4 s_inputDim;
varying vec2 v_uv;
void main() {
  vec2 d = s_inputDim.zw;
  float sum = texture2D(s_input, v_uv + vec2(-d.x, -d.y)).r + texture2D(s_input, v_uv + vec2(d.x, -d.y)).r +
              texture2D(s_input, v_uv + vec2(-d.x, d.y)).r + texture2D(s_input, v_uv + vec2(d.x, d.y)).r;
  float v = sum * 0.25;
  gl_FragColor = vec4(v, v, v, 1.0);
}
