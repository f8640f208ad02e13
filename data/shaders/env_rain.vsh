// Falling rain: each drop of a cell's box falls along the direction over the box's height,
// starting at its phase, drawn as a thin streak facing the camera and fading with the distance
// from the viewed kart.
attribute vec3 a_position;   // the drop's x, the box's height, its z
attribute vec3 a_texCoord0;  // the drop's phase, its corner across and along
uniform vec4 g_instanceModel[4];  // the cell's box into the world, by columns
uniform vec4 m_direction;         // the fall over the box's height; w the fade distance
uniform vec4 m_rainParameters;    // drop width, drop length, fall speed, box extent
uniform vec4 m_kartPosition;
uniform vec4 m_rainAngle;         // the sine of the lean in x, y and z; w the nearest drops' opacity
uniform mat4 g_viewProjection;
uniform vec4 g_cameraRight;       // the camera's x axis; w the time in seconds
varying float v_alpha;

void main() {
  mat4 model = mat4(g_instanceModel[0], g_instanceModel[1], g_instanceModel[2], g_instanceModel[3]);
  vec3 fall = m_direction.xyz + g_cameraRight.xyz * m_rainAngle.x * length(m_direction.xyz);
  float t = fract(a_texCoord0.x + g_cameraRight.w * m_rainParameters.z);
  vec3 centre = (model * vec4(a_position, 1.0)).xyz + fall * t;
  vec3 along = normalize(fall + vec3(0.0, -0.00001, 0.0));
  vec3 p = centre + g_cameraRight.xyz * (a_texCoord0.y - 0.5) * m_rainParameters.x + along * a_texCoord0.z * m_rainParameters.y;
  float d = length(p - m_kartPosition.xyz);
  v_alpha = clamp(1.0 - d / max(m_direction.w, 0.001), 0.0, 1.0) * m_rainAngle.w;
  gl_Position = vec4(p, 1.0) * g_viewProjection;  // registers are its columns
}
