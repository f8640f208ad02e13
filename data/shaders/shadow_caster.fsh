// Shadow caster: a depth map keeps only the depth; a linear map ("shadowLin") keeps it in red
// too, so it can be blurred before it is compared.
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
varying float v_depth;
void main() { gl_FragColor = vec4(v_depth, v_depth, v_depth, 1.0); }
