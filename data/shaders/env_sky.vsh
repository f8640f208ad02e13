// The sky dome as a screen grid on the far plane: each vertex looks along its view ray and takes
// the sky's colour there: the upper colour overhead, the background below it, the haze towards
// the horizon (tinted by the side the sun is on) and the sun spot around the sun.
attribute vec3 a_position;  // the grid's x and y, 0 to 1 across the view
uniform vec4 rectangles;    // (10 / projection x scale, 10 / projection y scale, 0.5, 10)
uniform vec4 backgrColour;
uniform vec4 darkspotColour;
uniform vec4 hazeSunColour;
uniform vec4 hazeOppColour;
uniform vec4 angles;         // 1 - cos of the upper colour's and the sun spot's angles, 0, sun elevation
uniform vec4 fogHazeRanges;  // 1 - cos of the haze's and the fog's lower and upper angles
uniform vec4 sunDir;         // towards the sun; w the sun spot's strength
uniform vec4 sunspotColourC;
uniform vec4 sunspotColourM;
uniform vec4 sunspotColourO;
uniform mat4 g_cameraWorld;  // the camera's axes and place, a register a column: vectors multiply from the left
varying vec4 v_colour;

void main() {
  vec2 ndc = a_position.xy * 2.0 - 1.0;
  vec3 view = vec3(ndc.x * rectangles.x / rectangles.w, ndc.y * rectangles.y / rectangles.w, -1.0);
  vec3 dir = normalize((vec4(view, 0.0) * g_cameraWorld).xyz);
  vec4 colour = mix(darkspotColour, backgrColour, clamp((1.0 - dir.y) / max(angles.x, 0.001), 0.0, 1.0));
  // the haze hugs the horizon; below it the ray counts as level
  float level = dir.y > 0.0 ? 1.0 - length(dir.xz) : 0.0;
  vec2 across = dir.xz + vec2(0.00001, 0.0);
  vec2 sunAcross = sunDir.xz + vec2(0.00001, 0.0);
  float side = 0.5 + 0.5 * dot(normalize(across), normalize(sunAcross));
  vec4 haze = mix(hazeOppColour, hazeSunColour, side);
  float hazeAmount = 1.0 - smoothstep(fogHazeRanges.x, max(fogHazeRanges.y, fogHazeRanges.x + 0.001), level);
  float fogAmount = 1.0 - smoothstep(fogHazeRanges.z, max(fogHazeRanges.w, fogHazeRanges.z + 0.001), level);
  colour = mix(colour, haze, max(0.7 * hazeAmount, fogAmount) * haze.a);
  float fromSun = clamp((1.0 - dot(dir, sunDir.xyz)) / max(angles.y, 0.001), 0.0, 1.0);
  vec4 spot = fromSun < 0.5 ? mix(sunspotColourC, sunspotColourM, fromSun * 2.0)
                            : mix(sunspotColourM, sunspotColourO, fromSun * 2.0 - 1.0);
  colour.rgb += spot.rgb * spot.a * sunDir.w;
  v_colour = vec4(colour.rgb, 1.0);
  gl_Position = vec4(ndc, 0.99999, 1.0);  // just inside the far plane: behind whatever the scene drew
}
