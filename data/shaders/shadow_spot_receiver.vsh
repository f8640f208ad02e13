// Spot shadow receiver: the surface placed in the scene, and its place in spot 0's map through
// the spot's view-projection, already mapped from clip space to texture space.
attribute vec3 a_position;
uniform mat4 g_instanceModel;
uniform mat4 g_sceneViewProjection;
uniform mat4 g_shadowViewProjection0;
varying vec4 v_shadow;
void main() {
  vec4 world = vec4(a_position, 1.0) * g_instanceModel;
  gl_Position = world * g_sceneViewProjection;
  v_shadow = world * g_shadowViewProjection0;
}
