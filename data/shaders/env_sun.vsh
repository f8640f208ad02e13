// The sun: a quad whose corners p1 to p4 lie around the sun 3000 units from the camera, pinned
// to the far plane so that no far clip cuts it and the scene stays in front of it.
attribute vec3 a_position;  // the unit quad's corner: x and z, 0 or 1
uniform vec4 p1;
uniform vec4 p2;
uniform vec4 p3;
uniform vec4 p4;
uniform mat4 g_viewProjection;
uniform vec4 g_cameraPosition;
varying vec2 v_disc;

void main() {
  vec4 corner = mix(mix(p1, p2, a_position.x), mix(p4, p3, a_position.x), a_position.z);
  vec4 clip = vec4(g_cameraPosition.xyz + corner.xyz, 1.0) * g_viewProjection;  // registers are its columns
  gl_Position = vec4(clip.xy, clip.w * 0.99999, clip.w);
  v_disc = a_position.xz * 2.0 - 1.0;
}
