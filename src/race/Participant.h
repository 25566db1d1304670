#pragma once
// A race participant as the level sees it. The participants live above the
// race (vehicles): `CPPlayer` derives from this and vehicles installs the
// factory at start-up. Without a car every answer is zero or false, so a
// level can hold participants that do nothing.
#include <cstdint>
#include <string>

#include "platform/gfx/math/Math3D.h"
#include "scene/GameObject.h"

class CPLine;
class CPPerspectiveCamera;

class IPParticipant : public CPGameObject
{
public:
    explicit IPParticipant(const std::string& name = "player") : CPGameObject(name) {}
    ~IPParticipant() override = default;

    // The car model's name (the key of the racer records and the ghost).
    virtual void SetCarName(const std::string& name) { m_carName = name; }
    virtual const std::string& GetCarName() const { return m_carName; }

    // 1 light, 2 dark, 4 traffic, 8 player.
    virtual void SetFlags(int32_t flags) { m_flags = flags; }
    virtual int32_t GetFlags() const { return m_flags; }

    // The band the computer driver keeps, in pieces around the player.
    virtual void SetAIRange(int32_t min, int32_t max)
    {
        m_aiRangeMin = min;
        m_aiRangeMax = max;
    }
    virtual int32_t GetAIRangeMin() const { return m_aiRangeMin; }
    virtual int32_t GetAIRangeMax() const { return m_aiRangeMax; }

    // The first piece of the centre path: where the track arrows and the
    // respawn start their search.
    virtual void FollowCentrePath(CPLine* first) {}

    virtual void CreateShadow() {}
    virtual void SetEngineVolume(float factor) {}

    // One step of the participant (nitro, defeat, arrows, pick-ups, ...).
    virtual void Update(float seconds) {}
    // Submits the participant's car, shadow and effects for the main view.
    virtual void Render(const CPPerspectiveCamera* mainView) {}

    virtual void FireAt(const VECTOR3& point, CPGameObject* target) {}

    // --- what the camera, the ghost and the motion blur read ---
    virtual VECTOR3 GetVelocity() const { return VECTOR3(0, 0, 0); }
    virtual float GetCarSpeed() const { return 0.0f; }
    virtual bool IsCarCrashed() const { return false; }
    virtual float GetTimeSinceCrash() const { return 0.0f; }
    virtual float GetSteeringLean() const { return 0.0f; }
    virtual bool IsBikeShown() const { return false; }

    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "PLAYER"; }

protected:
    std::string m_carName;
    int32_t m_flags = 0;
    int32_t m_aiRangeMin = 0;
    int32_t m_aiRangeMax = 0;
};

// Makes the level's participants. Vehicles installs the real one; while none
// is installed the level builds no player and no opponents.
class IPParticipantFactory
{
public:
    virtual ~IPParticipantFactory() = default;
    // A new participant, owned by the caller (the level).
    virtual IPParticipant* CreateParticipant() = 0;
};

// Not owned; null restores "no participants".
void SetParticipantFactory(IPParticipantFactory* factory);
IPParticipantFactory* GetParticipantFactory();
