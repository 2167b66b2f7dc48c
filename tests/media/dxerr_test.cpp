// DirectX error names: the table's shape, a spread of codes from each family, shared values and
// codes outside the table.
#include "core/dxerr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// The table must report 190 entries, with every code and every name appearing only once and the
// codes strictly rising. Each entry must also come back from dx_error_name under its own name, so
// a lookup that returned a different name for any listed code fails here.
TEST(DxErrorNames, TableHoldsEachCodeOnceInOrder) {
  int count = 0;
  const sDxErrorName *t = dx_error_table(&count);
  EXPECT_EQ(count, 190);
  std::set<uint32_t> codes;
  std::set<std::string> names;
  for (int i = 0; i < count; i++) {
    codes.insert(t[i].code);
    names.insert(t[i].name);
    if (i > 0) {
      EXPECT_LT(t[i - 1].code, t[i].code) << t[i].name;
    }
    // The cast keeps the code's bit pattern, so codes at or above 0x80000000 reach dx_error_name
    // as negative int32_t values.
    EXPECT_STREQ(dx_error_name(static_cast<int32_t>(t[i].code)), t[i].name);
  }
  EXPECT_EQ(codes.size(), 190u);
  EXPECT_EQ(names.size(), 190u);
  // The families' sizes.
  struct Family {
    const char *prefix;
    size_t count;
  } families[] = {{"DDERR_", 95}, {"D3DERR_", 34}, {"DPERR_", 34}, {"DSERR_", 10}, {"DIERR_", 9}};
  for (const Family &f : families) {
    size_t n = 0;
    // rfind with position 0 matches only at the start, so this counts names that begin with the
    // prefix.
    for (const std::string &name : names) n += name.rfind(f.prefix, 0) == 0;
    EXPECT_EQ(n, f.count) << f.prefix;
  }
}

// A code shared by several families must come back as its generic E_ name. Codes outside the table
// give the fixed unknown text, including 0, 1, 0x7FFFFFFF, 0xFFFFFFFF and 0x88760006, which sits
// right next to a listed code.
TEST(DxErrorNames, CodesByName) {
  struct Case {
    uint32_t code;
    const char *name;
  } cases[] = {
      {0x88760005u, "DDERR_ALREADYINITIALIZED"},
      {0x88770005u, "DPERR_ALREADYINITIALIZED"},
      {0x88780082u, "DSERR_ALREADYINITIALIZED"},
      {0x80004005u, "E_FAIL"},        // also DDERR_GENERIC, DSERR_GENERIC, DPERR_GENERIC
      {0x80070057u, "E_INVALIDARG"},  // also DDERR_INVALIDPARAMS, DSERR_INVALIDPARAM
      {0x8007000Eu, "E_OUTOFMEMORY"},
      {0x80004001u, "E_NOTIMPL"},           // also DDERR_UNSUPPORTED
      {0x80070005u, "E_ACCESSDENIED"},      // also DIERR_OTHERAPPHASPRIO
      {0x80040154u, "DIERR_DEVICENOTREG"},  // REGDB_E_CLASSNOTREG's value
      {0x8007000Cu, "DIERR_NOTACQUIRED"},
      {0x8007047Eu, "DIERR_OLDDIRECTINPUTVERSION"},
      {0x887601C2u, "DDERR_SURFACELOST"},
      {0x88760248u, "DDERR_NOTLOCKED"},
      {0x887602BCu, "D3DERR_BADMAJORVERSION"},
      {0x887602F8u, "D3DERR_SCENE_IN_SCENE"},
      {0x887602FBu, "D3DERR_SCENE_END_FAILED"},
      {0x88770136u, "DPERR_SESSIONLOST"},
      {0x8877042Eu, "DPERR_NOTLOBBIED"},
      {0x88780078u, "DSERR_NODRIVER"},
      {0, "Unknown Direct X error"},
      {1, "Unknown Direct X error"},
      {0x7FFFFFFFu, "Unknown Direct X error"},
      {0x88760006u, "Unknown Direct X error"},
      {0x80000000u, "Unknown Direct X error"},
      {0xFFFFFFFFu, "Unknown Direct X error"},
  };
  // std::hex makes a failure print the code in hexadecimal, matching how the cases are written.
  for (const Case &c : cases)
    EXPECT_STREQ(dx_error_name(static_cast<int32_t>(c.code)), c.name) << std::hex << c.code;
}

}  // namespace
