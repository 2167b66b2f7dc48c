// PENDING(graphics): shape meshes arrive with the shape loader, which reads ".SM" files through
// the archive roots; until then no shape is ever found, so every object is left without a mesh.
#include "graphics/shape.h"

sShapeMesh *load_shape_mesh(const char *, sFFRoot *) { return nullptr; }
