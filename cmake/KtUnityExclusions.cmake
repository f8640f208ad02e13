# Sources compiled on their own in unity builds: each defines a file-local name (in an anonymous
# namespace, or static) that another source of its target defines too, and in one batch they
# would clash. Renaming such a helper lets its file join the batches again.

