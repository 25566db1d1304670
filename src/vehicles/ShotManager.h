#pragma once
// The shot manager: the prototypes of "Data\shots.txt" by name and the shots
// in flight. Weapons, pick-ups, enemies and scripts fire shots by name
// through FireShot; once a frame (a kernel task at 450: after the physics,
// before the level's update) every live shot is stepped, those that are over
// go back to their pool and the rest are handed to the renderer's root block.
//
// Pools: a pool holds its prototype first and then the spent copies it can
// fire again, so that a running race fires, steps and recycles its shots
// without allocating once its pools are warm. Once a race has run a second
// (kFramesBeforeFilling frames), each pool in turn is filled, at most kReadyShots copies a frame so that no frame takes
// long, with the copies the race may have in flight at once: kReadyShots of
// a kind, or for the shot of a weapon the cars carry as many as all of them
// can have in flight (each firing at its weapon's rate for the shot's flight
// time), at most kMostReadyShots. A pool that still runs out makes half as
// many copies again as it has made (at least one); a pool of more than its
// prototype gives up its last shot.
//
// Ownership: the manager owns every pooled and every live shot (also those
// handed to AddLiveShot) and deletes them with itself. Shots never hold
// their shooters or targets: they know them by serial.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/Task.h"
#include "platform/gfx/math/Math3D.h"

class CPGameObject;
class CPRenderBlock;
class CPShot;

class CPShotManager : public IPTask
{
public:
    static constexpr int32_t kPriority = 450;
    static constexpr const char* kShotsFile = "Data\\shots.txt";
    // The copies each pool holds ready once a race runs, and the most a pool
    // of a weapon's shot is given.
    static constexpr size_t kReadyShots = 8;
    static constexpr size_t kMostReadyShots = 32;
    // The race's frames before the first pool is filled: its first frames
    // find every cache cold after the load and are the slowest already.
    static constexpr int32_t kFramesBeforeFilling = 60;

    // Becomes the one manager (GetShotManager).
    CPShotManager();
    ~CPShotManager() override;
    CPShotManager(const CPShotManager&) = delete;
    CPShotManager& operator=(const CPShotManager&) = delete;

    // Reads the prototypes of "Data\shots.txt", then starts. A file that
    // cannot be read is reported; the manager runs without those shots.
    bool Start() override;
    // One frame: Step with the renderer's root block.
    void Update() override;
    int32_t GetKind() const override { return 2; }
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPShotManager"; }

    // Every live shot is moved on (with the frame time, g_DeltaTime); those
    // that are over leave the live list, the others are submitted to the
    // block (none when it is null).
    void Step(CPRenderBlock* block);
    // The copies the named pool is filled with once this race runs (see
    // above): the level's cars and the committed set-up's weapons decide.
    size_t GetReadyCopiesWanted(const std::string& name) const;

    // --- prototypes ---
    // The prototypes of a shots file (see vehicles/ShotFile.h); bad lines
    // are reported and skipped. False when the file cannot be read.
    bool LoadPrototypes(const std::string& path = kShotsFile);
    void LoadPrototypes(const char* text, size_t size, const std::string& fileName);
    // The shot becomes the prototype of its name; the manager owns it. A pool
    // of that name is emptied first (its shots in flight end without coming
    // back).
    void AddPrototype(CPShot* shot);
    // The pool's prototype, or null.
    CPShot* FindPrototype(const std::string& name) const;
    // Shots in the pool of the name (its prototype and the spent copies).
    size_t GetPoolSize(const std::string& name) const;
    // Copies made of the named pool's prototype (ready or in flight).
    size_t GetCopiesMade(const std::string& name) const;
    size_t GetPoolCount() const { return m_pools.size(); }

    // --- firing ---
    // Names without a prototype reported one by one; later ones are not
    // (and nothing is kept of them).
    static constexpr size_t kMaxReportedUnknownNames = 64;

    // Launches a shot of the named pool (value -1 keeps the prototype's own
    // value) and puts it on the live list; the fired shot, or null when the
    // name has no prototype (reported once per name, nothing kept of it) or
    // its prototype cannot be copied. origin (optional, never dereferenced)
    // names who asked, for GetLiveCountOf.
    CPShot* FireShot(const std::string& name, const VECTOR3& position, const VECTOR3& direction, float value,
                     CPGameObject* owner, const void* origin = nullptr);
    // A shot launched elsewhere (a lightning) joins the live list; the
    // manager owns it from now on and deletes it when it is over.
    void AddLiveShot(CPShot* shot, const void* origin = nullptr);
    // Live shots fired or added with that origin.
    size_t GetLiveCountOf(const void* origin) const;

    // Every live shot ends at once (the level stops or goes): pooled copies
    // go back to their pools, the others are deleted.
    void Clear();
    size_t GetLiveCount() const { return m_live.size(); }
    // The live shot at that index (0 .. GetLiveCount() - 1).
    CPShot* GetLiveShot(size_t index) const { return m_live[index].shot; }
    bool IsLive(const CPShot* shot) const;

private:
    struct LiveShot
    {
        CPShot* shot = nullptr;
        // A copy of a pool, which goes back to it when it is over.
        bool pooled = false;
        const void* origin = nullptr;
    };

    struct Pool
    {
        // The prototype first, then the spent copies, with room for every
        // copy made (so one coming back takes none).
        std::vector<CPShot*> shots;
        size_t made = 0;
    };

    // Up to count more copies of the prototype into the pool; false when
    // the kind cannot be copied.
    bool MakeCopies(Pool& pool, size_t count);
    void Retire(const LiveShot& entry);
    void AddLive(const LiveShot& entry);
    void ReportUnknownName(const std::string& name);

    std::unordered_map<std::string, Pool> m_pools;
    // How many pools (in the map's order) were filled since the prototypes
    // last changed (see Update).
    size_t m_readyPools = 0;
    // Frames stepped while a race ran, up to kFramesBeforeFilling.
    int32_t m_raceFrames = 0;
    std::vector<LiveShot> m_live;
    // Names fired without a prototype, each reported once (up to
    // kMaxReportedUnknownNames).
    std::unordered_set<std::string> m_unknownNames;
    bool m_unknownNamesCapped = false;
    // Live shots per origin, for those that have one; an origin's count
    // stays (at 0) while a race runs, so firing again takes no new room.
    std::unordered_map<const void*, size_t> m_liveByOrigin;
};

// The one manager, or null.
CPShotManager* GetShotManager();
