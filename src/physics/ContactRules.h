#pragma once
// The game's rules for the contacts the world reports (the world's contact
// callback, installed by CPPhysics::CreateWorld): which car crashes when two
// cars meet, and when the player's car crashes against the level. Material 1
// marks a car's body and 0 the road, so only contacts whose first body is a
// car count, and only between participants the car hook knows.
//
// Car against car, from difficulty (cam_speed) 2: the car driving into the
// other crashes; a car that has crashed already ends the rule. Car against
// the level, at difficulty 3: the player's car crashes on a wall (|normal z|
// below 0.5) above 12 units per second.
struct ContactReport;

void ApplyContactRules(ContactReport* report);
