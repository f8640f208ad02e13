// An advanced particle's corner: view-space position, texture coordinates and the colour its
// curves gave it, all written by Fill.
attribute vec4 a_position;
attribute vec2 a_texCoord0;
attribute vec4 a_colour;
uniform mat4 g_sceneProjection;
varying vec2 v_uv;
varying vec4 v_colour;

void main() {
  gl_Position = a_position * g_sceneProjection;  // the device uploads matrices as rows
  v_uv = a_texCoord0;
  v_colour = a_colour;
}
