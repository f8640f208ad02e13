# Tool programs, one a line.
