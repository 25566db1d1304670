// The car's construction: its description, its rays and controller on the
// chassis body, the children it poses and its sounds.
#include <algorithm>
#include <cstdio>
#include <string>

#include "core/MessageLog.h"
#include "physics/PhysicData.h"
#include "physics/Physics.h"
#include "physics/engine/PhysicsWorld.h"
#include "physics/engine/RigidBody.h"
#include "physics/engine/Sensor.h"
#include "scene/GameObject.h"
#include "script/ScriptManager.h"
#include "sound/Audio.h"
#include "vehicles/Car.h"

namespace
{
CPPhysicData* PhysicDataOf(CPGameObject* object)
{
    return object ? dynamic_cast<CPPhysicData*>(object->GetPhysicsData()) : nullptr;
}

void SetVisible(CPGameObject* object, bool visible)
{
    if (object)
        object->SetVisible(visible ? 1 : 0);
}
}

// --- CarSound ---

void CarSound::Reset(const CPSmartPtr<CNSound>& sound)
{
    Delete();
    m_sound = sound;
    m_serial = sound ? sound->GetSerial() : 0;
}

void CarSound::Delete()
{
    CNSound* sound = m_sound.Get();
    m_sound = nullptr;
    if (sound && m_serial != 0 && ObjectRegistry::Find(m_serial) == sound) {
        sound->Stop();
        delete sound;
    }
    m_serial = 0;
}

void CarSound::Play(bool loop)
{
    if (m_sound)
        m_sound->Play(0, loop ? DSBPLAY_LOOPING : 0);
}

void CarSound::Stop()
{
    if (m_sound)
        m_sound->Stop();
}

// --- CPCar ---

CPCar::CPCar(CPGameObject* owner) : m_owner(owner) {}

CPCar::~CPCar() { Detach(); }

void CPCar::Detach()
{
    // The node and the sensors are the body's while the owner's data still
    // holds that body; a body already removed took them with it.
    CPPhysicData* data = PhysicDataOf(m_owner);
    if (m_body && data && data->GetRigidBody() == m_body) {
        if (m_node) {
            m_node->controller = nullptr;
            m_node->SetForce(VECTOR3());
            m_node->SetTorque(VECTOR3());
        }
        for (Sensor* sensor : m_wheelSensors)
            if (sensor) {
                sensor->SetRay(VECTOR3(), VECTOR3());
                sensor->ClearHit();
            }
    }
    ForgetWorld();
}

void CPCar::ForgetWorld()
{
    m_node = nullptr;
    m_body = nullptr;
    for (Sensor*& sensor : m_wheelSensors)
        sensor = nullptr;
}

void CPCar::LoadParams(bool post)
{
    CarTuning tuning;
    ReadCarParams(*m_owner, m_params, tuning);
    if (!post || !tuning.present)
        return;
    CPScriptManager* scripts = GetScriptManager();
    if (!scripts)
        return;
    char text[160];
    std::snprintf(text, sizeof(text), "%.2f,%.2f,%.2f,%.2f", double(tuning.angle), double(tuning.fovDiv),
                  double(tuning.accelFront), double(tuning.accelBack));
    scripts->PostToScript("jeep", "set_car_params", text);
    std::snprintf(text, sizeof(text), "%.2f,%.2f", double(tuning.speedFront), double(tuning.speedBack));
    scripts->PostToScript("jeep", "set_car_params2", text);
}

void CPCar::Build(PhysicsWorld& world, uint8_t isPlayer)
{
    Detach();
    m_crashed = 0;
    m_crashTime = 0.0f;
    m_tumbleAngle = 0.0f;
    m_rollTarget = 0.0f;
    m_crashRoll = 0.0f;
    m_steerLean = 0.0f;
    m_stopPitched = 0;
    m_boostPitched = 0;
    m_brakeDrag = 0.0f;
    m_lean = 0.0f;
    m_pitch = 0.0f;
    m_soundTimer = 0.0f;
    m_locked = 0;
    m_primaryBodyShown = 1;
    m_isPlayer = isPlayer ? 1 : 0;

    LoadParams(isPlayer != 0);
    const std::string& name = m_owner->GetName();

    const int32_t count = m_params.wheelCount;
    for (int32_t i = 0; i < kMaxRays; ++i) {
        m_wheels[i] = nullptr;
        if (i >= count)
            continue;
        char anchor[16];
        std::snprintf(anchor, sizeof(anchor), "w%d", int(i));
        m_wheels[i] = m_owner->GetChildSlot(anchor);
        SetVisible(m_wheels[i], false);
    }

    CPPhysicData* data = PhysicDataOf(m_owner);
    RigidBody* body = data ? data->GetRigidBody() : nullptr;
    if (body && body->GetWorld() != &world) {
        GetMessageLog()->Print(0, "Car: the chassis of \"%s\" is not in the physics world; the car cannot drive\n",
                               name.c_str());
        body = nullptr;
    } else if (!body) {
        GetMessageLog()->Print(0, "Car: \"%s\" has no chassis body; the car cannot drive\n", name.c_str());
    }
    m_body = body;

    for (int32_t i = 0; i < count && body; ++i) {
        const float side = i % 2 == 0 ? 1.0f : -1.0f;
        if (!m_wheels[i]) {
            GetMessageLog()->Print(0, "Car: \"%s\" has no child \"w%d\"; it drives without ray %d\n", name.c_str(),
                                   int(i), int(i));
            continue;
        }
        Sensor* sensor = body->CreateSensor();
        if (!sensor) {
            GetMessageLog()->Print(0, "Car: the physics world has no sensor left for ray %d of \"%s\"\n", int(i),
                                   name.c_str());
            continue;
        }
        const VECTOR3& anchor = m_wheels[i]->GetPosition();
        const VECTOR3 origin(anchor.x - side * m_params.rayInset, anchor.y, m_params.rayHeight);
        sensor->SetRay(origin, VECTOR3(0.0f, 0.0f, -m_params.rayLength));
        m_wheelSensors[i] = sensor;
        m_lastDust[i] = VECTOR3(origin.x, origin.y, 0.0f);
    }

    if (body) {
        m_node = body->AddController(this, 0);
        if (!m_node)
            GetMessageLog()->Print(0, "Car: the physics world has no controller left for \"%s\"; it cannot drive\n",
                                   name.c_str());
        data->SetupRigidBody();
        m_bodyMatrix = body->GetTransform();
        const float mass = body->GetMass();
        m_gripMassShare = mass > 0.0f && count > 0 ? 0.5f * mass / float(count) : 0.0f;
        if (!(mass > 0.0f))
            GetMessageLog()->Print(0, "Car: the chassis of \"%s\" has no mass; the car does not move\n", name.c_str());
        ReportStiffness();
    }

    m_backlights = m_owner->FindChild("backlights");
    m_backlights2 = m_owner->FindChild("backlights2");
    m_backlights01 = m_owner->FindChild("backlights01");
    m_backlights201 = m_owner->FindChild("backlights201");
    ShowBrakeLights(false);
    m_reverseOff = m_owner->GetChildSlot("_backlights");
    m_reverseOn = m_owner->GetChildSlot("_backlights2");
    ShowReverseLights(false);
    m_bike = m_owner->FindChild("bike");
    m_bike01 = m_owner->FindChild("bike01");
    SetVisible(m_bike01, false);
    m_tumbler = m_owner->FindChild("car2");
    const char* meshes[4] = {"w0_", "w0_01", "w2_", "w2_01"};
    for (int i = 0; i < 4; ++i)
        m_wheelMeshes[i] = m_owner->FindChild(meshes[i]);
}

void CPCar::LoadSounds(uint8_t isPlayer)
{
    m_isPlayer = isPlayer ? 1 : 0;
    CNAudio* audio = GetAudio();
    CarSound* slots[4] = {&m_slamSound, &m_mainSound, &m_vizgSound, &m_stopSound};
    const char* files[4] = {"slam.wav", "main.wav", "vizg.wav", "stop.wav"};
    for (int i = 0; i < 4; ++i) {
        CPSmartPtr<CNSound> sound;
        if (audio)
            audio->CreateSound(sound, files[i], 1, 1);
        slots[i]->Reset(sound);
    }
}

void CPCar::ReportStiffness() const
{
    // The step takes no more than what its sub-step carries: a ray's share
    // of the mass over the sub-step time (squared, for the springs).
    const float share = 2.0f * m_gripMassShare / CPPhysics::kStep;
    const std::string& name = m_owner->GetName();
    const std::pair<const char*, float> rates[] = {{"spring1", m_params.springFront}, {"spring2", m_params.springRear}};
    for (const auto& [key, rate] : rates)
        if (rate > share / CPPhysics::kStep)
            GetMessageLog()->Print(0, "Car: %s %g of \"%s\" is stiffer than its mass can carry; %g is used\n", key,
                                   double(rate), name.c_str(), double(share / CPPhysics::kStep));
    if (m_params.damping > share)
        GetMessageLog()->Print(0, "Car: damping %g of \"%s\" is stiffer than its mass can carry; %g is used\n",
                               double(m_params.damping), name.c_str(), double(share));
}

int32_t CPCar::GetRayCount() const
{
    int32_t count = 0;
    for (const Sensor* sensor : m_wheelSensors)
        count += sensor ? 1 : 0;
    return count;
}

// Each ray carries twice the grip share of the mass, so rays over mass is one
// over twice the share.
float CPCar::GetSideGripLimit() const
{
    return m_gripMassShare > 0.0f ? std::min(m_params.frictionFront, m_params.frictionBack) / (2.0f * m_gripMassShare)
                                  : 0.0f;
}

float CPCar::GetFullPull() const
{
    return m_gripMassShare > 0.0f ? m_params.accelFront / (2.0f * m_gripMassShare) : 0.0f;
}

float CPCar::GetFullBraking() const
{
    return m_gripMassShare > 0.0f ? m_params.accelBack / (2.0f * m_gripMassShare) : 0.0f;
}

VECTOR3 CPCar::BodyRow(int row) const
{
    return VECTOR3(m_bodyMatrix.m[row][0], m_bodyMatrix.m[row][1], m_bodyMatrix.m[row][2]);
}

float CPCar::GetForwardSpeed() const
{
    const VECTOR3 back = BodyRow(1);
    return -(m_velocity.x * back.x + m_velocity.y * back.y + m_velocity.z * back.z);
}

void CPCar::ShowBrakeLights(bool on)
{
    SetVisible(m_backlights, !on);
    SetVisible(m_backlights01, !on);
    SetVisible(m_backlights2, on);
    SetVisible(m_backlights201, on);
}

void CPCar::ShowReverseLights(bool reversing)
{
    SetVisible(m_reverseOff, !reversing);
    SetVisible(m_reverseOn, reversing);
}
