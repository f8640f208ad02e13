// A plain ribbon: each vertex picks its place from the point ring (two vec4 a point, oldest
// first: position and sequence, orientation and segment length) and moves sideways along the
// points' orientation. m_uvScroll: u and v offsets, the newest point's index, the alpha factor.
attribute vec4 a_position;   // angle, pointCoord, side, u
attribute vec4 a_texCoord0;  // v, r, g, b
attribute float a_colour;    // alpha
uniform mat4 g_viewProjection;
uniform vec4 m_ribbonPoints[64];
uniform vec4 m_uvScroll;
uniform vec4 m_ribbonOrientation;
varying vec4 v_colour;
varying vec2 v_uv;

void main() {
  float newest = m_uvScroll.z;
  float at = clamp(a_position.y, 0.0, newest);
  float first = floor(at);
  float second = min(first + 1.0, newest);
  float blend = at - first;
  int i = int(first) * 2;
  int j = int(second) * 2;
  vec3 centre = mix(m_ribbonPoints[i].xyz, m_ribbonPoints[j].xyz, blend);
  vec3 across = mix(m_ribbonPoints[i + 1].xyz, m_ribbonPoints[j + 1].xyz, blend);
  if (dot(across, across) < 1e-6) across = m_ribbonOrientation.xyz;
  // a tube turns the side about the direction of the ring
  vec3 along = normalize(m_ribbonPoints[j].xyz - m_ribbonPoints[i].xyz + vec3(0.0, 0.0, 1e-6));
  vec3 round = cos(a_position.x) * across + sin(a_position.x) * cross(along, across);
  vec3 sideways = a_position.x == 1.0 ? across : round;
  gl_Position = vec4(centre + sideways * a_position.z, 1.0) * g_viewProjection;  // the device uploads matrices as rows
  v_colour = vec4(a_texCoord0.yzw, a_colour * m_uvScroll.w);
  v_uv = vec2(a_position.w + m_uvScroll.x, a_texCoord0.x + m_uvScroll.y);
}
