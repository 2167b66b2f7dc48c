// Shape meshes and shape sets: ".SM" meshes loaded by name from an archive root (or the course's
// root), kept in one list so each name is loaded once.
#pragma once

struct sFFRoot;
struct sShapeMesh;

// The mesh of the named ".SM" file from root (null: the current level root), or null when it
// cannot be found.
sShapeMesh *load_shape_mesh(const char *name, sFFRoot *root);
