#pragma once
// A shot: a game object launched from a point in a direction (a bullet, a
// rocket, a burst of sparks, the lightning's beam). The shot manager keeps
// prototypes of the kinds by name and fires clones of them; each kind moves,
// hits and draws itself in its Update.
//
// Every shot is called "CPShot" in the scene; GetName gives the name it was
// made under (the name shots are fired by).
//
// Ownership: a shot owns its drawable and its children (the copy of the
// model it flies as). Its launch sound belongs to the sound loader and
// its shooter to whoever made it: both are held by serial, so one that is
// gone reads as none.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/math/Math3D.h"
#include "scene/GameObject.h"

class CNSound;
class CPRenderObject;

// The orientation that turns the local -y axis (where shot and vehicle
// models face) onto the direction. A direction of no length (or not a
// number) gives false and leaves out alone; straight along +y, where the
// turning axis vanishes, the turn is half a turn about z.
bool ShotOrientation(const VECTOR3& direction, QUATERNION& out);

// The direction made unit length; false for one of no length (or not a
// number), which is left as it was.
bool NormaliseShotDirection(VECTOR3& direction);

class CPShot : public CPGameObject
{
public:
    // The name every shot has in the scene.
    static constexpr const char* kObjectName = "CPShot";
    // The sound entry that plays nothing.
    static constexpr const char* kNoSound = "none";

    explicit CPShot(const std::string& prototypeName);
    ~CPShot() override;

    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPShot - " + m_prototypeName; }

    // A new shot of the same kind and parameters, owned by the caller; null
    // for a kind that cannot be copied.
    virtual CPShot* Clone() const = 0;
    // Moves the shot on by the frame time; false once it is over.
    virtual bool Update() = 0;
    // The name the shot was made under.
    virtual const std::string& GetName() const { return m_prototypeName; }
    // The kind's parameters; the last entry is the launch sound:
    // "<file of Data\Sounds>", "<file>,2d" for a sound played without a place
    // in the world, or "none".
    virtual void SetParams(const std::vector<std::string>& params);
    // Stores the launch, turns the shot onto the direction and plays its
    // sound. The owner is the object that fires (a weapon, a flare): the
    // shot passes through the owner's top object, its shooter.
    virtual void Launch(const VECTOR3& position, const VECTOR3& direction, float value, CPGameObject* owner);

    const VECTOR3& GetLaunchPosition() const { return m_launchPosition; }
    const VECTOR3& GetLaunchDirection() const { return m_launchDirection; }
    // The number of the last launch (its damage for most kinds); -1 until
    // one was given.
    float GetValue() const { return m_value; }
    const std::string& GetSoundSpec() const { return m_soundSpec; }
    bool IsSound2D() const { return m_sound2D != 0; }
    // The launch sound while it lives, or null.
    CNSound* GetSound() const;
    CPRenderObject* GetRenderObject() const { return m_renderObject; }
    // The shooter (the owner's top object) while it lives, or null.
    CPGameObject* GetShooter() const;

protected:
    // What every clone shares with its prototype: the sound and a copy of
    // the model.
    void CopyShotInto(CPShot& clone) const;
    // The shot flies as the model of the render-object library (nothing
    // without a library or for "none").
    void LoadModel(const std::string& name);
    // A new drawable of the shot, which owns it (replacing the one before).
    void SetOwnRenderObject(CPRenderObject* node);
    void SetLaunchPosition(const VECTOR3& position) { m_launchPosition = position; }

private:
    void PlaySound();
    void TakeModelOf(CPGameObject* model);

    VECTOR3 m_launchPosition;
    VECTOR3 m_launchDirection;
    std::string m_prototypeName;
    int32_t m_soundSerial = 0;
    std::string m_soundSpec;
    float m_value = -1.0f;
    uint8_t m_sound2D = 0;
    CPRenderObject* m_renderObject = nullptr; // the shot's drawable (owned as such)
    int32_t m_shooterSerial = 0;
};
