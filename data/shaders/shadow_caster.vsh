// Shadow caster: world positions through the shadow camera's view-projection; the depth in
// [0, 1] goes on to the pixel stage for the linear maps.
attribute vec3 a_position;
uniform mat4 g_instanceModel;
uniform mat4 g_shadowViewProjection;
varying float v_depth;
void main() {
  gl_Position = vec4(a_position, 1.0) * g_instanceModel * g_shadowViewProjection;
  v_depth = gl_Position.z / gl_Position.w * 0.5 + 0.5;
}
