#pragma once
// What vehicles hands the layers below it at start-up: the participant
// factory of the level and the physics binding's car hook. The program calls
// it after InstallPhysicsBinding.
void InstallVehicles();
