// Shadow mask: the full-screen quad; g_viewportDim (width, height, 1/width, 1/height) places the
// depth buffer's texels.
attribute vec2 a_position;
uniform vec4 g_viewportDim;
varying vec2 v_uv;
varying vec2 v_clip;
void main() {
  v_uv = a_position * 0.5 + 0.5 + 0.5 * g_viewportDim.zw;
  v_clip = a_position;
  gl_Position = vec4(a_position, 0.0, 1.0);
}
