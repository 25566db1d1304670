#include "vehicles/VehicleSeams.h"

#include <memory>

#include "core/MessageLog.h"
#include "physics/CarHook.h"
#include "race/Participant.h"
#include "vehicles/Car.h"
#include "vehicles/Player.h"

namespace
{
CPPlayer* PlayerOf(CPGameObject* object) { return dynamic_cast<CPPlayer*>(object); }
const CPPlayer* PlayerOf(const CPGameObject* object) { return dynamic_cast<const CPPlayer*>(object); }
CPCar* CarOf(const CPGameObject* object)
{
    const CPPlayer* player = PlayerOf(object);
    return player ? player->GetCar() : nullptr;
}

// The cars of the physics task live in the participants.
class ParticipantCars : public IPCarHook
{
public:
    void CreateCar(CPGameObject* participant, PhysicsWorld& world, uint8_t isPlayer) override
    {
        CPPlayer* player = PlayerOf(participant);
        if (!player) {
            GetMessageLog()->Print(0, "Car: \"%s\" is no race participant; it gets no car\n",
                                   participant ? participant->GetName().c_str() : "");
            return;
        }
        // A new car replaces the old one, which lets go of the body first.
        player->SetCar(nullptr);
        player->SetCar(std::make_unique<CPCar>(player));
        player->GetCar()->Build(world, isPlayer);
        player->GetCar()->LoadSounds(isPlayer);
        // The rear flares are asked for by name all race long (the brake
        // lights, a wreck): their name map entries are made now, so that
        // asking in a race frame takes no new room.
        for (const char* flare : {"lflarerear", "rflarerear"})
            player->GetChildSlot(flare);
    }
    void DriveCar(CPGameObject* participant, float throttle, float steering) override
    {
        if (CPCar* car = CarOf(participant))
            car->SetControls(throttle, steering);
    }
    void ForgetWorld(CPGameObject* participant) override
    {
        if (CPCar* car = CarOf(participant))
            car->ForgetWorld();
    }
    bool HasCar(const CPGameObject* object) const override { return CarOf(object) != nullptr; }
    bool HasCrashed(const CPGameObject* participant) const override
    {
        const CPCar* car = CarOf(participant);
        return car && car->IsCrashed();
    }
    void Crash(CPGameObject* participant) override
    {
        if (CPCar* car = CarOf(participant))
            car->OnCrash(true);
    }
    bool IsLevelPlayer(const CPGameObject* participant) const override
    {
        const CPCar* car = CarOf(participant);
        return car && car->IsPlayer();
    }
    VECTOR3 GetVelocity(const CPGameObject* participant) const override
    {
        const CPCar* car = CarOf(participant);
        return car ? car->GetVelocity() : VECTOR3();
    }
};

class PlayerFactory : public IPParticipantFactory
{
public:
    IPParticipant* CreateParticipant() override { return new CPPlayer(); }
};

ParticipantCars g_cars;
PlayerFactory g_players;
}

void InstallVehicles()
{
    SetCarHook(&g_cars);
    SetParticipantFactory(&g_players);
}
