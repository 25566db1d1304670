#pragma once
// Controller nodes run for a joint: after integration, each node of an
// enabled joint calls its controller every (period + 1)-th sub-step, and its
// force and torque go to body A, its second force and torque to a rigid
// body B, on every sub-step.
#include <cstdint>

class PhysicsController;
class PhysicsWorld;
struct ControllerNode;
struct Joint;

// Appended with countdown = period; null when the node pool is empty.
ControllerNode* AddJointController(PhysicsWorld& world, Joint& joint, PhysicsController* controller, int32_t period);
// Returns every node of the joint to the pool.
void ReleaseJointControllers(PhysicsWorld& world, Joint& joint);
// Runs the nodes of one joint and adds their forces to the bodies.
void RunJointNodes(Joint& joint, float subStepTime);
