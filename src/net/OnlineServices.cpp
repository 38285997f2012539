// Text lookup for the online functions.
#include "net/OnlineServices.h"

#include "ui/StringTable.h"

std::string OnlineServices::text(const std::string& key) const { return strings ? strings->lookup(key) : key; }
