#pragma once
// The numbers of a car: what its object's XML description says (the document
// loaded from "Data\Descriptions" with the object), read into one record the
// car keeps. Every field starts at the value a car has without a description.
//
// Units: lengths in metres, speeds in metres per second of simulated time,
// forces in newtons, spring rates in newtons per metre of ray sunk into the
// ground, damping in newtons per metre per second.
#include <cstdint>
#include <string>

class CPGameObject;

struct CarParams {
    // physics/geometry/wheels: the ground rays.
    int32_t wheelCount = 4;    // count, 0..8; rays 0 and 1 are the front axle
    float rayInset = 0.0f;     // x: sideways shift of the ray origins
    float rayHeight = 0.0f;    // y: height of the ray origins in the body frame
    float rayLength = 1.5f;    // length
    float wheelRadius = 0.5f;  // radius (the wheels' turning on screen)
    float frontMinRadius = 0.0f;
    float backMinRadius = 0.0f;
    float wheelWidth = 0.0f;
    bool fixedMin = false;
    bool fixedMax = false;
    // physics debug="true": the rays are drawn.
    bool debug = false;
    // physics/params/wheels
    float springFront = 140.0f;  // spring1, rays 0 and 1
    float springRear = 150.0f;   // spring2, rays 2 and up
    float damping = 150.0f;
    // physics/params/speed: the drive fades out towards these speeds forward
    // and backward (0 or less: no limit).
    float maxFrontSpeed = 30.0f;
    float maxRearSpeed = 15.0f;
    // physics/params/friction: the side grip of each ray and the share of
    // rear grip a hand-brake turn takes away.
    float frictionFront = 100.0f;
    float frictionBack = 240.0f;
    float slide = 0.9f;
    // physics/params/acceleration: the push of each ray forward and backward
    // (backward while rolling forward is the brake), and the force with which
    // each wheel on the ground holds an undriven car.
    float accelFront = 100.0f;
    float accelBack = 100.0f;
    float brake = 100.0f;
    // physics/params/inertion
    float inertionYaw = 0.0f;
    float inertionPitch = 0.1f;  // scales the torque of a locked car's braking
    // render/shadow name
    std::string shadowName;
};

// The camera and acceleration values a player's car hands to the script
// "jeep" (present only when physics/params/speed has angle).
struct CarTuning {
    bool present = false;
    float angle = 0.0f;
    float fovDiv = 0.0f;
    float accelFront = 0.0f;
    float accelBack = 0.0f;
    float speedFront = 0.0f;
    float speedBack = 0.0f;
};

// Reads the owner's description into params: elements by name from the top
// of the document or under its one root element; a missing element leaves
// its row as it was, a missing attribute its field. Every missing value,
// every value that is not a finite number and every value no car can use
// (more than 8 rays, a spring or damping below 0, a wheel radius or top speed
// of 0 or less) gets one line in the message log naming the description and
// the value, once per description and value in a run. Unusable springs and
// damping become 0; the others stay as they are and the car leaves out what
// they would divide.
void ReadCarParams(const CPGameObject& owner, CarParams& params, CarTuning& tuning);
