#include "physics/CarHook.h"

namespace
{
IPCarHook g_noCar;
IPCarHook* g_hook = &g_noCar;
}

void SetCarHook(IPCarHook* hook) { g_hook = hook ? hook : &g_noCar; }

IPCarHook& GetCarHook() { return *g_hook; }
