// A rain streak: pale blue-grey, as opaque as its distance from the kart allows.
precision mediump float;
varying float v_alpha;

void main() { gl_FragColor = vec4(0.75, 0.8, 0.9, v_alpha); }
