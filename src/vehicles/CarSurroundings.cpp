#include "vehicles/CarSurroundings.h"

namespace
{
const IPCarSurroundings g_openRoad;
const IPCarSurroundings* g_surroundings = &g_openRoad;
}

void SetCarSurroundings(IPCarSurroundings* surroundings) { g_surroundings = surroundings ? surroundings : &g_openRoad; }

const IPCarSurroundings& GetCarSurroundings() { return *g_surroundings; }
