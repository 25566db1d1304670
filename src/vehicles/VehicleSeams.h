#pragma once
// What vehicles hands the layers below it at start-up: the participant
// factory of the level (it makes CPPlayer) and the physics binding's car hook
// (CPPhysics::CreateCar builds a CPCar into the participant, DriveCar hands
// it the controls, the contact rules crash it). The program calls it after
// InstallPhysicsBinding.
void InstallVehicles();
