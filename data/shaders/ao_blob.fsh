// Shadow blob: the tint, darkest in the middle, fading to nothing at the rim.
precision mediump float;
uniform vec4 mapping;
uniform vec4 tintColour;
varying vec2 v_corner;
void main() {
  float fall = clamp(1.0 - length(v_corner), 0.0, 1.0);
  gl_FragColor = vec4(tintColour.rgb, tintColour.a * mapping.w * fall);
}
