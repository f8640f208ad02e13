// A simple particle's corner: Fill writes it in view space, so only the scene's projection is left.
attribute vec4 a_position;
attribute vec2 a_texCoord0;
uniform mat4 g_sceneProjection;
varying vec2 v_uv;

void main() {
  gl_Position = a_position * g_sceneProjection;  // the device uploads matrices as rows
  v_uv = a_texCoord0;
}
