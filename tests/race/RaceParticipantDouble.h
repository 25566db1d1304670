#pragma once
// A participant whose car the test drives by hand: its speed, velocity,
// crash and steering lean are plain fields, and it remembers the steps and
// draws the race gave it.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/math/Math3D.h"
#include "race/Participant.h"

namespace race_test
{

// The orientation of a car heading along the ground angle (radians from +x
// towards +y): the models face -y, so they are turned by heading + pi/2.
inline QUATERNION HeadingRotation(float heading)
{
    QUATERNION q;
    const VECTOR3 z(0.0f, 0.0f, 1.0f);
    QuaternionRotationAxis(&q, &z, heading + 1.5707964f);
    return q;
}

class RaceParticipantDouble : public IPParticipant
{
public:
    explicit RaceParticipantDouble(const std::string& name = "player") : IPParticipant(name) { ++s_live; }
    ~RaceParticipantDouble() override { --s_live; }

    void Update(float seconds) override { steps.push_back(seconds); }
    void Render(const CPPerspectiveCamera* mainView) override
    {
        ++renders;
        if (log)
            log->push_back(this);
    }

    VECTOR3 GetVelocity() const override { return velocity; }
    float GetCarSpeed() const override { return carSpeed; }
    bool IsCarCrashed() const override { return crashed; }
    float GetTimeSinceCrash() const override { return timeSinceCrash; }
    float GetSteeringLean() const override { return steeringLean; }
    bool IsBikeShown() const override { return bikeShown; }

    // Places the car and turns it to the heading.
    void Place(const VECTOR3& position, float heading)
    {
        SetPosition(position);
        SetOrientation(HeadingRotation(heading));
        UpdateTransform();
    }

    VECTOR3 velocity;
    float carSpeed = 0.0f;
    bool crashed = false;
    float timeSinceCrash = 0.0f;
    float steeringLean = 0.0f;
    bool bikeShown = false;

    std::vector<float> steps;
    int renders = 0;
    // When set, every draw appends the participant (the drawing order).
    std::vector<const IPParticipant*>* log = nullptr;

    static inline int32_t s_live = 0;
};

// Makes the level's participants as doubles.
class RaceParticipantDoubleFactory : public IPParticipantFactory
{
public:
    IPParticipant* CreateParticipant() override { return new RaceParticipantDouble(); }
};

} // namespace race_test
