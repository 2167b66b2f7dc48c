// DirectX error names: the name of a DirectX result code for diagnostic texts (the Direct3D
// driver appends it to its reports). The platform stand-ins return the codes of the same meaning.
#pragma once
#include <cstdint>

// One entry of the table.
struct sDxErrorName {
  uint32_t code;
  const char *name;
};

// The constant's name, or "Unknown Direct X error" for a code not in the table (success included).
const char *dx_error_name(int32_t code);
// The whole table, sorted by code (tests).
const sDxErrorName *dx_error_table(int *count);
