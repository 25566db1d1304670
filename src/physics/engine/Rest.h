#pragma once
// When a rigid body goes to rest and when it stays frozen: a speed test over
// its velocity history, a 60-step stability window and a support-polygon
// test (is the centre of mass above one support point, on the line of two,
// or inside the triangle of three).
#include <cstdint>

#include "platform/gfx/math/Math3D.h"

class RigidBody;

// Calm steps before the rest test may put a body to rest.
constexpr int32_t kRestCalmSteps = 10;
// Calm steps a body balanced on a line of two supports needs.
constexpr int32_t kRestLineSteps = 100;
// Length of the stability window, in sub-steps.
constexpr int32_t kRestWindowSteps = 60;
// Sub-steps in a row a supported body must stand still (speeds below
// kStillSpeed) before it may rest without waiting for its window.
constexpr int32_t kStillSteps = 10;
constexpr float kStillSpeed = 0.2f;

// Before integration, for an awake body outside joint islands: counts calm
// steps and puts the body to rest once it is calm, stably supported and
// inside its rest window.
void RestTest(RigidBody& body);
// For a resting body that nothing woke: true when it stays frozen this step.
bool RestingStep(RigidBody& body);
// After the solve of a sub-step: whether the body stands still now, kept
// as a run of such steps.
void CountStill(RigidBody& body);
// The body has stood still for kStillSteps sub-steps up to this one: on
// supports that hold it, it is at rest whether or not its window has run.
bool StoodStill(const RigidBody& body);
// The body has supports and every one of them still holds: it lies on a
// resting body, or on ground that has not moved.
bool SupportsStillHold(RigidBody& body);
// Squared linear plus squared angular speed reach the world's rest threshold.
bool IsMoving(const RigidBody& body);
// The last 60 steps were calm (position, velocity, orientation and spin
// compared with the window's snapshot); a disturbed window starts again.
bool WindowCheck(RigidBody& body);
// The two or three supports of the last rows still touch.
bool SupportsStable(RigidBody& body);
// 3: held inside a support triangle (or no force at all); 2: on the line of
// two supports; 1: above one support point; 0: not supported.
int32_t SupportClass(RigidBody& body);
// The origin lies inside the triangle of the three points enlarged by 1.1
// about its centroid (a point on an edge is outside).
bool SupportTriangleTest(const VECTOR2& a, const VECTOR2& b, const VECTOR2& c);
