#include "interface/InterfaceStrings.h"

namespace
{
InterfaceStringLookup g_lookup = nullptr;
}

void SetInterfaceStringLookup(InterfaceStringLookup lookup) { g_lookup = lookup; }

std::string GetInterfaceString(const std::string& key) { return g_lookup ? g_lookup(key) : std::string(); }
