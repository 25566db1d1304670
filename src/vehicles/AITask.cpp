#include "vehicles/AITask.h"

#include <algorithm>

#include "core/GlobalTimer.h"
#include "core/MessageLog.h"
#include "race/Level.h"
#include "race/Participant.h"
#include "vehicles/Car.h"
#include "vehicles/Player.h"

namespace
{
AI_Task* g_aiTask = nullptr;

// What the drivers read of the running level in this frame.
DriverRace RaceNow()
{
    DriverRace race;
    CPLevel* level = GetLevel();
    if (!level)
        return race;
    race.playerDriven = level->IsRaceEnded() || level->IsRolling();
    race.levelNumber = level->GetLevelNumber();
    race.playerPiece = level->GetPathHint(0);
    const auto* target = dynamic_cast<const CPPlayer*>(level->GetCameraTarget());
    race.targetNitro = target && target->IsNitroRunning();
    const auto* player = dynamic_cast<const CPPlayer*>(level->GetPlayer());
    if (const CPCar* car = player ? player->GetCar() : nullptr) {
        race.pace.topSpeed = std::max(car->GetParams().maxFrontSpeed, 0.0f);
        race.pace.sideGrip = car->GetSideGripLimit();
        race.pace.pull = car->GetFullPull();
    }
    return race;
}
}

AI_Task::AI_Task()
{
    Make(kSpareDrivers);
    g_aiTask = this;
    SetComputerDrivers(this);
}

AI_Task::~AI_Task()
{
    if (GetComputerDrivers() == this)
        SetComputerDrivers(nullptr);
    if (g_aiTask == this)
        g_aiTask = nullptr;
}

AI_Task* GetAITask() { return g_aiTask; }

void AI_Task::Make(int32_t spareCount)
{
    m_drivers.clear();
    m_spareDrivers.clear();
    for (int32_t i = 0; i < kDriverCount; ++i) {
        m_drivers.push_back(std::make_unique<AI_Vehicle>());
        m_drivers.back()->SetIndex(i);
    }
    for (int32_t i = 0; i < std::max<int32_t>(spareCount, 0); ++i) {
        m_spareDrivers.push_back(std::make_unique<AI_Vehicle>());
        m_spareDrivers.back()->SetIndex(kDriverCount + i);
    }
    m_accumulators.fill(0.0f);
    m_spareAccumulator = 0.0f;
    m_nextDriver = 0;
}

void AI_Task::Clear()
{
    for (auto* list : {&m_drivers, &m_spareDrivers})
        for (auto& driver : *list)
            driver->Detach();
    m_drivers.clear();
    m_spareDrivers.clear();
    m_reported.clear();
}

void AI_Task::CreateDrivers(int32_t spareCount) { Make(spareCount); }

AI_Vehicle* AI_Task::GetDriver(int32_t index) const
{
    if (index >= 0 && index < int32_t(m_drivers.size()))
        return m_drivers[size_t(index)].get();
    const int32_t spare = index - kDriverCount;
    if (spare >= 0 && spare < int32_t(m_spareDrivers.size()))
        return m_spareDrivers[size_t(spare)].get();
    return nullptr;
}

float AI_Task::GetAccumulator(int32_t index) const
{
    return index >= 0 && index < kDriverCount ? m_accumulators[size_t(index)] : 0.0f;
}

void AI_Task::ReportMissing(int32_t index)
{
    if (std::find(m_reported.begin(), m_reported.end(), index) != m_reported.end())
        return;
    m_reported.push_back(index);
    GetMessageLog()->Print(0, "Computer drivers: there is no driver %d (%zu race drivers, %zu spare); its car is not "
                              "driven\n", int(index), m_drivers.size(), m_spareDrivers.size());
}

void AI_Task::SetRoute(int32_t index, int32_t slot, CPLine* first)
{
    if (AI_Vehicle* driver = GetDriver(index))
        driver->SetRoute(slot, first);
    else
        ReportMissing(index);
}

void AI_Task::UpdateParticipant(int32_t index, IPParticipant* participant, const VECTOR3& forward, float speed,
                                int32_t min, int32_t max)
{
    if (AI_Vehicle* driver = GetDriver(index))
        driver->Attach(participant, forward, speed, min, max);
    else
        ReportMissing(index);
}

bool AI_Task::IsDrivenBefore(int32_t index) const
{
    const IPParticipant* participant = m_drivers[size_t(index)]->GetParticipant();
    for (int32_t i = 0; i < index && participant; ++i)
        if (m_drivers[size_t(i)]->GetParticipant() == participant)
            return true;
    return false;
}

void AI_Task::Update()
{
    if (m_drivers.size() != size_t(kDriverCount))
        return;
    const float frame = std::max(g_DeltaTime, 0.0f);
    for (float& saved : m_accumulators)
        saved = std::min(saved + frame, kMostSaved);
    const DriverRace race = RaceNow();
    const int32_t turns = race.playerDriven ? kDriverCount : kPlayerDriver;
    for (int32_t pass = 0; pass < kDriversPerFrame; ++pass) {
        if (m_nextDriver >= turns)
            m_nextDriver = 0;
        float& saved = m_accumulators[size_t(m_nextDriver)];
        AI_Vehicle& driver = *m_drivers[size_t(m_nextDriver)];
        // The player's car that races among the opponents has its driver there.
        const bool drivenElsewhere = m_nextDriver == kPlayerDriver && IsDrivenBefore(kPlayerDriver);
        while (saved >= kStep) {
            if (!drivenElsewhere)
                driver.Step(kStep, race, m_drivers);
            saved -= kStep;
        }
        if (++m_nextDriver >= turns)
            m_nextDriver = 0;
    }
    // Every car a race driver drives aims and fires every frame (the traffic
    // never fires).
    for (int32_t i = 0; i < kDriverCount; ++i)
        if (i < turns && !(i == kPlayerDriver && IsDrivenBefore(kPlayerDriver)))
            m_drivers[size_t(i)]->Shoot(frame);
    // The spare drivers are the traffic: they drive while the switch is on.
    if (!m_enabled || m_spareDrivers.empty())
        return;
    m_spareAccumulator = std::min(m_spareAccumulator + frame, kMostSaved);
    while (m_spareAccumulator >= kStep) {
        for (auto& driver : m_spareDrivers)
            driver->Step(kStep, race, m_spareDrivers);
        m_spareAccumulator -= kStep;
    }
}
