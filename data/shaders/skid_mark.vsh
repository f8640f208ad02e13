// Skid-mark strip: vertex j takes point pair j (even: edge A, odd: edge B); both ends fade.
attribute float a_texCoord0;
uniform vec4 m_points[60];
uniform vec4 m_alphaFade;
uniform mat4 m_viewProj;
varying float v_alpha;
void main() {
  int j = int(a_texCoord0);
  int b = j - j / 2 * 2 == 0 ? j + 1 : j;
  v_alpha = m_points[b].w * m_alphaFade.x;
  gl_Position = vec4(m_points[j].xyz, 1.0) * m_viewProj;
}
