#include "physics/engine/JointController.h"

#include "physics/engine/Controller.h"
#include "physics/engine/Joint.h"
#include "physics/engine/PhysicsWorld.h"
#include "physics/engine/RigidBody.h"

ControllerNode* AddJointController(PhysicsWorld& world, Joint& joint, PhysicsController* controller, int32_t period)
{
    ControllerNode* node = world.ControllerPool().Take();
    if (!node)
        return nullptr;
    node->period = period;
    node->countdown = period;
    node->controller = controller;
    node->joint = &joint;
    node->body = joint.bodyA;
    node->next = nullptr;
    node->prev = nullptr;
    if (!joint.controllers)
        joint.controllers = node;
    else
    {
        ControllerNode* last = joint.controllers;
        while (last->next)
            last = last->next;
        last->next = node;
        node->prev = last;
    }
    return node;
}

void ReleaseJointControllers(PhysicsWorld& world, Joint& joint)
{
    for (ControllerNode* node = joint.controllers; node;)
    {
        ControllerNode* next = node->next;
        world.ControllerPool().Give(node);
        node = next;
    }
    joint.controllers = nullptr;
}

void RunJointNodes(Joint& joint, float subStepTime)
{
    RigidBody* b = joint.RigidB();
    for (ControllerNode* node = joint.controllers; node;)
    {
        ControllerNode* next = node->next;
        if (node->countdown != 0)
            --node->countdown;
        else
        {
            if (node->controller)
                node->controller->Step(node, subStepTime);
            node->countdown = node->period;
        }
        joint.bodyA->controllerForce += node->force;
        joint.bodyA->controllerTorque += node->torque;
        if (b)
        {
            b->controllerForce += node->secondForce;
            b->controllerTorque += node->secondTorque;
        }
        node = next;
    }
}
