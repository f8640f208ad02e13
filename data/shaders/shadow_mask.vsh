// Shadow mask: the full-screen quad. Each pixel reads the depth, and rebuilds its point, a quarter
// of its own width (g_viewportDim: width, height, 1/width, 1/height) before its centre: for a mask
// of half the screen's size that is the centre of a depth texel, so no read falls between two.
attribute vec2 a_position;
uniform vec4 g_viewportDim;
varying vec2 v_uv;
varying vec2 v_clip;
void main() {
  v_uv = a_position * 0.5 + 0.5 - 0.25 * g_viewportDim.zw;
  v_clip = v_uv * 2.0 - 1.0;
  gl_Position = vec4(a_position, 0.0, 1.0);
}
