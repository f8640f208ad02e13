// A plain ribbon's colour: the vertex colour with its alpha.
precision mediump float;
varying vec4 v_colour;
varying vec2 v_uv;

void main() { gl_FragColor = v_colour; }
