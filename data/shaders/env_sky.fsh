// The sky's colour, worked out per grid vertex.
precision mediump float;
varying vec4 v_colour;

void main() { gl_FragColor = v_colour; }
