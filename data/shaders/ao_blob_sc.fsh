// Shadow blob "_sc": the tint at full strength over the middle, falling off only near the rim:
// a contact shadow that keeps its shape under the kart.
precision mediump float;
uniform vec4 mapping;
uniform vec4 tintColour;
varying vec2 v_corner;
void main() {
  float fall = clamp((1.0 - length(v_corner)) * 4.0, 0.0, 1.0);
  gl_FragColor = vec4(tintColour.rgb, tintColour.a * mapping.w * fall);
}
