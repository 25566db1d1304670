#include "vehicles/ShotManager.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/FileReader.h"
#include "core/MessageLog.h"
#include "race/GameData.h"
#include "race/Level.h"
#include "race/RaceStopHook.h"
#include "render/Render.h"
#include "render/RenderBlock.h"
#include "vehicles/Player.h"
#include "vehicles/Shot.h"
#include "vehicles/ShotFile.h"
#include "vehicles/ShotKinds.h"
#include "vehicles/Weapons.h"

namespace
{
CPShotManager* g_shotManager = nullptr;
// Name lookups keep this many buckets; the live list starts with room for a
// busy race.
constexpr size_t kPoolBuckets = 100;
constexpr size_t kLiveCapacity = 256;

// A race that stops or goes takes its shots in flight with it.
void EndShotsInFlight()
{
    if (g_shotManager)
        g_shotManager->Clear();
}
} // namespace

CPShotManager* GetShotManager() { return g_shotManager; }

CPShotManager::CPShotManager() : m_pools(kPoolBuckets)
{
    m_live.reserve(kLiveCapacity);
    g_shotManager = this;
    SetRaceStopHook(&EndShotsInFlight);
    // The pick-ups' and track objects' effects are shots too.
    CPPlayer::SetShotEffect([](const std::string& name, const VECTOR3& position, const VECTOR3& direction) {
        if (g_shotManager)
            g_shotManager->FireShot(name, position, direction, -1.0f, nullptr);
    });
}

CPShotManager::~CPShotManager()
{
    if (g_shotManager == this) {
        g_shotManager = nullptr;
        if (GetRaceStopHook() == &EndShotsInFlight)
            SetRaceStopHook(nullptr);
        CPPlayer::SetShotEffect(nullptr);
    }
    for (const LiveShot& entry : m_live)
        delete entry.shot;
    m_live.clear();
    for (auto& [name, pool] : m_pools)
        for (CPShot* shot : pool.shots)
            delete shot;
    m_pools.clear();
}

bool CPShotManager::Start()
{
    if (IsRunning())
        return false;
    LoadPrototypes();
    return IPTask::Start();
}

void CPShotManager::Update()
{
    // Once a race has run a while, its shots come ready from the pools: each
    // frame the next pool gets up to kReadyShots of the copies it wants.
    const CPLevel* level = GetLevel();
    const bool racing = level && level->IsRaceRunning();
    m_raceFrames = racing ? std::min(m_raceFrames + 1, kFramesBeforeFilling + 1) : 0;
    if (m_readyPools < m_pools.size() && m_raceFrames > kFramesBeforeFilling) {
        auto entry = m_pools.begin();
        std::advance(entry, std::ptrdiff_t(m_readyPools));
        Pool& pool = entry->second;
        const size_t wanted = GetReadyCopiesWanted(entry->first);
        const size_t count = std::min(wanted - std::min(wanted, pool.made), kReadyShots);
        if (!MakeCopies(pool, count) || pool.made >= wanted)
            ++m_readyPools;
    }
    CPRender* render = GetRender();
    Step(render ? render->GetRootBlock() : nullptr);
}

void CPShotManager::Step(CPRenderBlock* block)
{
    // Shots fired while stepping (a hit's sparks, an explosion) join at the
    // end and are stepped in the same pass.
    size_t kept = 0;
    for (size_t i = 0; i < m_live.size(); ++i) {
        const LiveShot entry = m_live[i];
        if (entry.shot->Update()) {
            m_live[kept++] = entry;
            if (block)
                block->SubmitRenderTree(entry.shot);
        } else {
            Retire(entry);
        }
    }
    m_live.resize(kept);
}

bool CPShotManager::MakeCopies(Pool& pool, size_t count)
{
    if (pool.shots.empty())
        return false;
    pool.shots.reserve(1 + pool.made + count);
    for (size_t i = 0; i < count; ++i) {
        CPShot* copy = pool.shots.front()->Clone();
        if (!copy)
            return false;
        pool.shots.push_back(copy);
        ++pool.made;
    }
    return true;
}

size_t CPShotManager::GetReadyCopiesWanted(const std::string& name) const
{
    size_t wanted = kReadyShots;
    const CPLevel* level = GetLevel();
    const CPGameData* data = GetGameData();
    const auto* flying = dynamic_cast<const CPFlyingShot*>(FindPrototype(name));
    if (!level || !data || !flying || !(flying->GetSpeed() > 0.0f))
        return wanted;
    // A shot flies its range at most (one that falls is lobbed short of it).
    const double flight = double(flying->GetRange()) / double(flying->GetSpeed());
    // The opponents, and the player (among them in a rolling race).
    const std::vector<IPParticipant*>& participants = level->GetParticipants();
    const IPParticipant* player = level->GetPlayer();
    const double cars = double(participants.size() +
                               (player && std::find(participants.begin(), participants.end(), player) ==
                                              participants.end()));
    const CarSetup& setup = data->GetCommittedSetup();
    for (const std::string* weapon : {&setup.weapon1, &setup.weapon2, &setup.weapon3}) {
        const int32_t kind = WeaponKindOf(*weapon);
        const char* shot = ShotNameOfWeaponKind(kind);
        const WeaponRecord* record = shot && name == shot ? data->GetShop().weapons.Find(*weapon) : nullptr;
        if (!record || !(record->fireRate > 0.0f) || !std::isfinite(record->fireRate))
            continue;
        const double perCar = (std::ceil(double(record->fireRate) * flight) + 1.0) *
                              double(std::max(ShotsPerFiring(kind, *record), 1));
        wanted = std::max(wanted, size_t(std::min(perCar * cars, double(kMostReadyShots))));
    }
    return wanted;
}

void CPShotManager::Retire(const LiveShot& entry)
{
    if (entry.origin) {
        auto counted = m_liveByOrigin.find(entry.origin);
        if (counted != m_liveByOrigin.end() && counted->second > 0)
            --counted->second;
    }
    if (entry.pooled) {
        auto pool = m_pools.find(entry.shot->GetName());
        if (pool != m_pools.end() && !pool->second.shots.empty()) {
            pool->second.shots.push_back(entry.shot);
            return;
        }
    }
    delete entry.shot;
}

bool CPShotManager::LoadPrototypes(const std::string& path)
{
    CPFileReader reader(path);
    if (FAILED(reader.Load())) {
        GetMessageLog()->Print(0, "Shots: \"%s\" could not be read; no shots are fired from it\n", path.c_str());
        return false;
    }
    LoadPrototypes(reader.GetData(), size_t(reader.GetDataSize()), path);
    return true;
}

void CPShotManager::LoadPrototypes(const char* text, size_t size, const std::string& fileName)
{
    for (const ShotLine& line : ParseShotFile(text, size, fileName)) {
        CPShot* shot = line.kind->make(line.name);
        shot->SetParams(line.params);
        if (FindPrototype(line.name))
            GetMessageLog()->Print(0, "Shots: %s:%d: \"%s\" is given again; this line replaces the earlier one\n",
                                   fileName.c_str(), line.number, line.name.c_str());
        AddPrototype(shot);
    }
}

void CPShotManager::AddPrototype(CPShot* shot)
{
    if (!shot)
        return;
    Pool& pool = m_pools[shot->GetName()];
    for (CPShot* old : pool.shots)
        delete old;
    pool.shots.clear();
    pool.shots.push_back(shot);
    pool.made = 0;
    m_unknownNames.erase(shot->GetName());
    m_readyPools = 0;
    // Copies in flight were made from the old prototype: they end for good.
    for (LiveShot& entry : m_live)
        if (entry.pooled && entry.shot->GetName() == shot->GetName())
            entry.pooled = false;
}

CPShot* CPShotManager::FindPrototype(const std::string& name) const
{
    auto pool = m_pools.find(name);
    return pool == m_pools.end() || pool->second.shots.empty() ? nullptr : pool->second.shots.front();
}

size_t CPShotManager::GetPoolSize(const std::string& name) const
{
    auto pool = m_pools.find(name);
    return pool == m_pools.end() ? 0 : pool->second.shots.size();
}

size_t CPShotManager::GetCopiesMade(const std::string& name) const
{
    auto pool = m_pools.find(name);
    return pool == m_pools.end() ? 0 : pool->second.made;
}

CPShot* CPShotManager::FireShot(const std::string& name, const VECTOR3& position, const VECTOR3& direction,
                                float value, CPGameObject* owner, const void* origin)
{
    // Only names with a pool are looked up into one: a name fired without a
    // prototype must leave nothing behind.
    auto found = m_pools.find(name);
    if (found == m_pools.end() || found->second.shots.empty()) {
        ReportUnknownName(name);
        return nullptr;
    }
    Pool& pool = found->second;
    if (pool.shots.size() == 1)
        MakeCopies(pool, std::max<size_t>(1, pool.made / 2));
    if (pool.shots.size() == 1)
        return nullptr; // the kind cannot be copied
    CPShot* shot = pool.shots.back();
    pool.shots.pop_back();
    shot->Launch(position, direction, value, owner);
    AddLive({shot, true, origin});
    return shot;
}

void CPShotManager::ReportUnknownName(const std::string& name)
{
    if (m_unknownNamesCapped || m_unknownNames.count(name))
        return;
    if (m_unknownNames.size() == kMaxReportedUnknownNames) {
        GetMessageLog()->Print(0, "Shots: %zu names without a shot were fired; further ones are not reported\n",
                               kMaxReportedUnknownNames);
        m_unknownNamesCapped = true;
        return;
    }
    m_unknownNames.insert(name);
    GetMessageLog()->Print(0, "Shots: no shot \"%s\" is known; nothing is fired\n", name.c_str());
}

void CPShotManager::AddLiveShot(CPShot* shot, const void* origin)
{
    if (shot && !IsLive(shot))
        AddLive({shot, false, origin});
}

void CPShotManager::AddLive(const LiveShot& entry)
{
    m_live.push_back(entry);
    if (entry.origin)
        ++m_liveByOrigin[entry.origin];
}

size_t CPShotManager::GetLiveCountOf(const void* origin) const
{
    auto counted = m_liveByOrigin.find(origin);
    return counted == m_liveByOrigin.end() ? 0 : counted->second;
}

bool CPShotManager::IsLive(const CPShot* shot) const
{
    return std::any_of(m_live.begin(), m_live.end(), [shot](const LiveShot& entry) { return entry.shot == shot; });
}

void CPShotManager::Clear()
{
    // Retiring fires nothing, so the list cannot grow under the walk.
    std::vector<LiveShot> live;
    live.swap(m_live);
    for (const LiveShot& entry : live)
        Retire(entry);
    live.clear();
    live.swap(m_live);
    // The race is over: origins with no shot left are forgotten.
    std::erase_if(m_liveByOrigin, [](const auto& counted) { return counted.second == 0; });
}
