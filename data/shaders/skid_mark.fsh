// Skid-mark strip: a film of dark rubber (the road shows through), faded by the strip's alpha.
precision mediump float;
varying float v_alpha;
void main() { gl_FragColor = vec4(0.05, 0.05, 0.05, 0.45 * v_alpha); }
