// The sun's disc in its colour, fading towards its rim.
precision mediump float;
uniform vec4 sunColour;
varying vec2 v_disc;

void main() {
  float r = dot(v_disc, v_disc);
  if (r > 1.0) discard;
  gl_FragColor = vec4(sunColour.rgb, clamp(sunColour.a * (1.0 - r * r), 0.0, 1.0));
}
