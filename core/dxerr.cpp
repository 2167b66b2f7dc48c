// DirectX error names: the codes the display and device stand-ins return, with a few neighbours.
#include "core/dxerr.h"

namespace {

struct ErrorName {
  uint32_t code;
  const char *name;
};

// Puts the small number in the low half of a 0x8876 code, so dd(5) is 0x88760005; dp does the same
// in 0x8877.
constexpr uint32_t dd(uint32_t n) { return 0x88760000u | n; }
constexpr uint32_t dp(uint32_t n) { return 0x88770000u | n; }

// Sorted by code.
constexpr ErrorName names[] = {
    {0x80004001u, "E_NOTIMPL"},
    {0x80004005u, "E_FAIL"},
    {0x8007000Eu, "E_OUTOFMEMORY"},
    {0x80070057u, "E_INVALIDARG"},
    {dd(5), "DDERR_ALREADYINITIALIZED"},
    {dd(100), "DDERR_INVALIDCAPS"},
    {dd(120), "DDERR_INVALIDMODE"},
    {dd(130), "DDERR_INVALIDOBJECT"},
    {dd(145), "DDERR_INVALIDPIXELFORMAT"},
    {dd(150), "DDERR_INVALIDRECT"},
    {dd(225), "DDERR_NOEXCLUSIVEMODE"},
    {dd(255), "DDERR_NOTFOUND"},
    {dd(380), "DDERR_OUTOFVIDEOMEMORY"},
    {dd(410), "DDERR_SURFACEALREADYATTACHED"},
    {dd(430), "DDERR_SURFACEBUSY"},
    {dd(450), "DDERR_SURFACELOST"},
    {dd(460), "DDERR_SURFACENOTATTACHED"},
    {dd(561), "DDERR_INVALIDDIRECTDRAWGUID"},
    {dd(564), "DDERR_PRIMARYSURFACEALREADYEXISTS"},
    {dd(582), "DDERR_NOTFLIPPABLE"},
    {dd(584), "DDERR_NOTLOCKED"},
    {dd(589), "DDERR_NOTPALETTIZED"},
    {dd(790), "D3DERR_SCENE_IN_SCENE"},
    {dd(791), "D3DERR_SCENE_NOT_IN_SCENE"},
    {dp(5), "DPERR_ALREADYINITIALIZED"},
};

}  // namespace

// Binary search over names, so the table must stay sorted by code as an unsigned number. A new
// entry put out of order can make codes near it unfindable.
const char *dx_error_name(int32_t code) {
  // Compared unsigned, so the E_ codes (0x8000...) sort below the DirectDraw codes (0x8876...), as
  // the table lists them.
  uint32_t c = static_cast<uint32_t>(code);
  int lo = 0, hi = static_cast<int>(sizeof names / sizeof names[0]) - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    if (names[mid].code == c) return names[mid].name;
    if (names[mid].code < c)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return "Unknown Direct X error";
}
