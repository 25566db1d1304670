#include "vehicles/AIGunner.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Random.h"
#include "race/Level.h"
#include "vehicles/Player.h"
#include "vehicles/ShotHits.h"

namespace
{

VECTOR3 Raised(const VECTOR3& p) { return VECTOR3(p.x, p.y, p.z + AI_Gunner::kSightHeight); }

// Alive, shown and outside the gloom: what may fire and be fired at.
bool IsLiveTarget(const CPPlayer& car) { return !car.IsDead() && car.IsVisible() && !car.IsInGloom(); }

// Whether a shot from the one car to the other would meet neither the road
// nor the scenery (a car in the way counts as seen).
bool InClearSight(CPPlayer& shooter, const CPPlayer& target)
{
    const VECTOR3 from = Raised(shooter.GetPosition());
    VECTOR3 d = Raised(target.GetPosition()) - from;
    const float length = Vec3Length(&d);
    if (!(length > 0.0f))
        return true;
    ShotHit hit;
    return !TraceShot(from, d / length, length, &shooter, hit) || hit.participant;
}

} // namespace

bool AI_Gunner::CanFire(const CPPlayer& shooter)
{
    const CPWeaponSet& weapons = shooter.GetWeapons();
    const float cost = weapons.GetShotCost();
    return weapons.GetWeapon() && !weapons.IsBlocked() && cost > 0.0f &&
           weapons.GetAmmunition(weapons.GetSlot()) + CPWeaponSet::kAmmunitionSlack >= cost;
}

CPPlayer* AI_Gunner::ChooseTarget(CPPlayer& shooter, CPLevel& level)
{
    const VECTOR3 heading = ForwardDirection(shooter.GetOrientation());
    const float headingLength = std::hypot(heading.x, heading.y);
    if (!(headingLength > 0.0f))
        return nullptr;
    const float cosCone = std::cos(kCone);
    // Those in range and cone, nearest first; the first in clear sight wins.
    // The list is kept between calls, so a race's frames do not allocate.
    static std::vector<std::pair<float, CPPlayer*>> near;
    near.clear();
    auto consider = [&](IPParticipant* participant) {
        auto* car = dynamic_cast<CPPlayer*>(participant);
        if (!car || car == &shooter || !IsLiveTarget(*car))
            return;
        const VECTOR3 d = car->GetPosition() - shooter.GetPosition();
        const float ground = std::hypot(d.x, d.y);
        const float distance = Vec3Length(&d);
        if (!(ground > 0.0f) || distance > kRange)
            return;
        if ((d.x * heading.x + d.y * heading.y) / (ground * headingLength) < cosCone)
            return;
        if (std::none_of(near.begin(), near.end(), [car](const auto& n) { return n.second == car; }))
            near.emplace_back(distance, car);
    };
    for (IPParticipant* participant : level.GetParticipants())
        consider(participant);
    consider(level.GetPlayer());
    std::sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [distance, car] : near)
        if (InClearSight(shooter, *car))
            return car;
    return nullptr;
}

CPPlayer* AI_Gunner::GetTarget() const
{
    return m_targetSerial ? ObjectRegistry::FindAs<CPPlayer>(m_targetSerial) : nullptr;
}

float AI_Gunner::Pause(const CPLevel& level) const
{
    const int32_t number = std::clamp<int32_t>(level.GetLevelNumber(), 1, kLastLevel);
    const float early = float(kLastLevel - number) / float(kLastLevel - 1);
    const float factor = 1.0f + (kFirstLevelPause - 1.0f) * early;
    const float share = float(Rand()) / float(RAND_MAXIMUM);
    return (kPauseShortest + (kPauseLongest - kPauseShortest) * share) * factor;
}

void AI_Gunner::Release(CPPlayer* shooter)
{
    if (shooter && shooter->GetWeapons().IsFiring())
        shooter->GetWeapons().SetFire(false);
    m_targetSerial = 0;
    m_burstLeft = 0.0f;
}

void AI_Gunner::Update(float dt, CPPlayer& shooter, CPLevel& level)
{
    if (!(dt >= 0.0f) || !std::isfinite(dt))
        dt = 0.0f;
    if (m_mountedSerial != shooter.GetSerial()) {
        m_mountedSerial = shooter.GetSerial();
        m_targetSerial = 0;
        m_burstLeft = m_pauseLeft = 0.0f;
        if (&shooter != level.GetPlayer() && !shooter.GetWeapons().GetWeapon())
            shooter.MountWeapon();
    }
    const bool racing = level.IsRunning() && level.IsRaceRunning() && !level.IsRaceEnded() && !level.IsRaceOver();
    m_raceTime = racing ? m_raceTime + dt : 0.0f;
    const bool holding = m_raceTime < kHoldAfterStart;
    CPPlayer* target = racing && !holding && !shooter.IsLocked() && IsLiveTarget(shooter) && CanFire(shooter)
                           ? ChooseTarget(shooter, level)
                           : nullptr;
    if (!target) {
        if (m_burstLeft > 0.0f)
            m_pauseLeft = Pause(level);
        Release(&shooter);
        m_pauseLeft = std::max(m_pauseLeft - dt, 0.0f);
        return;
    }
    if (target->GetSerial() != m_targetSerial) {
        m_targetSerial = target->GetSerial();
        m_pauseLeft = std::max(m_pauseLeft, kReactionTime);
    }
    if (m_burstLeft > 0.0f) {
        m_burstLeft -= dt;
        if (m_burstLeft <= 0.0f) {
            m_burstLeft = 0.0f;
            m_pauseLeft = Pause(level);
            shooter.GetWeapons().SetFire(false);
        }
    } else {
        m_pauseLeft -= dt;
        if (m_pauseLeft <= 0.0f) {
            m_pauseLeft = 0.0f;
            m_burstLeft = kBurstTime;
            shooter.GetWeapons().SetFire(true);
        }
    }
    shooter.FireAt(target->GetPosition(), target);
}
