// Test support: a logging class that records every message its objects receive (in the order
// the handlers are entered, nested sends included) and then passes the message on to its parent
// class, so the object behaves exactly as one of the parent class. Creating a logging class
// gives every one of the 50 message ids a handler index.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/objects.h"

struct MsgLogEntry {
  uint32_t id;          // the receiving object
  std::string message;  // "MSG_UPDATE", ...
  intptr_t a, b;        // the argument slots
  std::string detail;   // MSG_PARAMS: the parameter text; otherwise empty
  int result;           // what the parent's handler returned
};

// Every message received by an object of a logging class, oldest first.
extern std::vector<MsgLogEntry> msg_log;

// A logging class of that name under parent (its instance size is the parent's).
sClass *msg_log_class_create(const char *name, sClass *parent);
// The global name of a message id ("MSG_INIT"), or "?" for one that is none of the 50.
const char *msg_name(const sSymbol *message);
// The messages logged for id (0: for every object), oldest first.
std::vector<std::string> msg_log_names(uint32_t id = 0);
void msg_log_clear();
