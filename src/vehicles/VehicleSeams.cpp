#include "vehicles/VehicleSeams.h"

// The participants and cars join here as they are built; until then the
// level builds no participants and the physics task makes no cars.
void InstallVehicles() {}
