// Test support: scratch folders.
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <vector>

namespace {

// Every folder made in this process, removed together by remove_made at exit.
std::vector<std::string> made;  // removed when the program ends

void remove_made() {
  std::error_code ec;
  for (const std::string &d : made) std::filesystem::remove_all(d, ec);
}

}  // namespace

std::string temp_dir_new(const std::string &tag, const std::filesystem::path &base) {
  std::string templ = (base / ("kv_" + tag + "_XXXXXX")).string();
  // mkdtemp replaces the XXXXXX in place, so on success templ holds the real path.
  if (!mkdtemp(templ.data())) {
    ADD_FAILURE() << "no scratch folder " << templ;
    return std::string();
  }
  // The exit handler is registered only with the first folder; later folders join the same list.
  if (made.empty()) std::atexit(remove_made);
  made.push_back(templ);
  return templ;
}
