// Shadow blob: a quad on the two half axes round the centre.
attribute vec2 a_texCoord0;
uniform vec4 center;
uniform vec4 tangent;
uniform vec4 binormal;
uniform mat4 m_viewProj;
varying vec2 v_corner;
void main() {
  v_corner = a_texCoord0;
  vec3 p = center.xyz + a_texCoord0.x * tangent.xyz * tangent.w + a_texCoord0.y * binormal.xyz * binormal.w;
  gl_Position = vec4(p, 1.0) * m_viewProj;
}
