// Skid-mark strip: dark rubber, faded by the strip's alpha.
precision mediump float;
varying float v_alpha;
void main() { gl_FragColor = vec4(0.05, 0.05, 0.05, v_alpha); }
