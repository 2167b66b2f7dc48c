// A fresh symbol table, object system and world per test, with the fatal path trapped.
#pragma once
#include <gtest/gtest.h>

#include "core/objects.h"
#include "core/sym.h"
#include "core/world.h"
#include "game/classes.h"
#include "tests/support/fatal_trap.h"
#include "tests/support/msg_log.h"

class ObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fatal_trap_install();
    sym_init();
    objects_init();
    objects_init_world();
    msg_log_clear();
  }
  void TearDown() override {
    world_reset_for_tests();
    objects_reset_for_tests();
    sym_free_all();
    msg_log_clear();
    fatal_trap_remove();
  }
};

// The ids of a list from front to back.
inline std::vector<uint32_t> list_ids(sList *list) {
  std::vector<uint32_t> out;
  for (sListNode *n = list->next; n != list; n = n->next) out.push_back(static_cast<uint32_t>(n->data));
  return out;
}
