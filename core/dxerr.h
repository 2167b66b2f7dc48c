// DirectX error names: the name of a DirectX result code for diagnostic texts (the Direct3D
// driver appends it to its reports). The platform stand-ins return the codes of the same meaning.
#pragma once
#include <cstdint>

// The constant's name, or "Unknown Direct X error" for a code not in the table (success included).
const char *dx_error_name(int32_t code);
