#include "sky/SkyLevel.h"

namespace
{
IPSkyLevel* g_level = nullptr;
}

void SetSkyLevel(IPSkyLevel* level) { g_level = level; }

IPSkyLevel* GetSkyLevel() { return g_level; }
