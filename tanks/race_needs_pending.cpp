// PENDING(tanks): the object parameters, ground surfaces and AI profiles are read from the "data"
// root by the tanks' own code; until then every table keeps its built-in defaults.
#include "tanks/race_needs.h"

void load_obparams(const char *) {}
void read_surface_file(const char *) {}
void load_aitank_params(const char *, int) {}
