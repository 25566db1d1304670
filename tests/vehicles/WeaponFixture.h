#pragma once
// Weapons on the participants' ring level: the player drives the demo's
// lorry (the model with one weapon of every kind and their flares), the shop
// holds one weapon of every kind with numbers the test sets, a shot manager
// fires probe prototypes of the weapons' shot names that record their
// launches, and the flame thrower's particle template runs.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ParticipantFixture.h"
#include "ShotFixture.h"
#include "race/GameData.h"
#include "vehicles/ShotManager.h"
#include "vehicles/Weapons.h"

namespace weapon_test
{

// A weapon of the shop: pellets per shot, damage, shots per load, rate.
inline WeaponRecord Weapon(const std::string& name, int32_t pellets, float damage, int32_t perLoad, float rate)
{
    WeaponRecord r;
    r.name = name;
    r.price = 100;
    r.pellets = pellets;
    r.damage = damage;
    r.shotsPerLoad = perLoad;
    r.fireRate = rate;
    return r;
}

// The shot each kind fires.
inline const char* const kShotNames[] = {"trasser11", "trasser12", "trasser13", "srocket1",
                                         "rocket1",   "plazma",    "gauss1"};

class WeaponTest : public participant_test::ParticipantTest
{
protected:
    void SetUp() override
    {
        ParticipantTest::SetUp();
        if (HasFatalFailure())
            return;
        const std::filesystem::path game = std::filesystem::path(KOVRANT_GAME_DIR) / "Data" / "Meshes";
        for (const char* file : {"zil_130.p3d", "zil_130_.rdf"}) {
            std::ifstream in(game / file, std::ios::binary);
            WriteFile(std::string("Data/Meshes/") + file,
                      Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        }
        std::string flames = "firethrower t.tga fx.fx 1 1 1 0 0\n";
        particles->LoadTemplates(flames.data(), flames.size(), "Data\\particles.dat", false);
        shotManager = std::make_unique<CPShotManager>();
        for (const char* name : kShotNames)
            shotManager->AddPrototype(new shot_test::ProbeShot(name, &fired));
        SetWeapons({Weapon("mgun", 1, 2.0f, 10, 1000.0f)});
    }
    void TearDown() override
    {
        shotManager.reset();
        ParticipantTest::TearDown();
    }

    // The shop's weapons, and the first three of them in the set-up's slots
    // (fewer leave slots empty).
    void SetWeapons(const std::vector<WeaponRecord>& weapons)
    {
        ShopCatalogue goods;
        CarSetup setup;
        std::string* slots[3] = {&setup.weapon1, &setup.weapon2, &setup.weapon3};
        for (size_t i = 0; i < weapons.size(); ++i) {
            goods.weapons.Add(weapons[i]);
            if (i < 3)
                *slots[i] = weapons[i].name;
        }
        goods.armor.Add(PartRecord{"steel", 100, 0.25f, "steel_desc", 1});
        setup.armor = "steel";
        gameData->SetShop(std::move(goods), {});
        gameData->CopyCarSetup(setup);
        gameData->CommitPlayerRecord();
    }

    // The player with the weapon of slot 0 mounted, firing.
    CPPlayer* ArmedPlayer()
    {
        if (!LoadRing(2))
            return nullptr;
        CPPlayer* player = Player();
        player->GetWeapons().SetSlot(0);
        player->MountWeapon();
        player->GetWeapons().SetFire(true);
        return player;
    }

    // A point ahead of the player (it faces +y on the ring at -2 degrees).
    VECTOR3 Ahead(float distance) const
    {
        const VECTOR3& p = Player()->GetPosition();
        return VECTOR3(p.x, p.y + distance, p.z);
    }

    // One fire step at the point after the cooldown has run down.
    void FireOnce(CPPlayer* player, const VECTOR3& at, CPGameObject* target = nullptr)
    {
        player->GetWeapons().CountDown(1.0f);
        player->FireAt(at, target);
    }

    std::unique_ptr<CPShotManager> shotManager;
    std::vector<shot_test::ProbeShot::Fired> fired;
};

} // namespace weapon_test
