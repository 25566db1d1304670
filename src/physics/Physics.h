#pragma once
// The physics task: owns the one physics world of a level and binds it to
// the game objects. It creates the world with the game's pool sizes,
// materials and collision groups; builds the level's collision grid from
// the road model; makes the bodies of game objects from their CPPhysicData
// and the cars through the car hook; steps the world in fixed steps of
// 1/60 s from a time accumulator fed with twice the frame time; copies body
// poses back into the physics-driven objects after the steps; parks the
// bodies of removed objects and frees them three updates later; and answers
// ground-height queries.
//
// One instance lives for the whole run (start-up makes it; GetPhysics
// reaches it). The level adds it to the kernel (priority 400) when a race
// starts and stops it at the end, which releases the world. Without a world
// every operation that needs one does nothing.
//
// Ownership: the task owns the world, its narrow-phase stage, the grid and
// the removal records. The physics-driven objects are held by plain
// pointer: the level keeps them alive, and an object's data leaves the set
// when it is destroyed.
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "core/SmartPtr.h"
#include "core/Task.h"
#include "physics/LevelCollision.h"
#include "platform/gfx/math/Math3D.h"

class AnimatedBody;
class CPGameObject;
class CPPhysicData;
class IPRenderNode;
class NarrowPhaseStage;
class PhysicsBody;
class PhysicsWorld;
class RigidBody;

class CPPhysics : public IPTask
{
public:
    // The fixed step: 1/60 s in single precision (0.016666668).
    static constexpr float kStep = 1.0f / 60.0f;
    // A frame time above this counts as this much.
    static constexpr float kLongestFrame = 0.05f;
    // A queued body goes back to the pools in the third update after.
    static constexpr int32_t kRemovalCountdown = 2;
    static constexpr float kFirstParkingHeight = -1000.0f;
    static constexpr float kParkingSpacing = 500.0f;
    static constexpr float kLowestParkingHeight = -100000.0f;
    // Material 1 marks a car's body; the road's triangles are material 0.
    static constexpr int32_t kCarMaterial = 1;
    static constexpr int32_t kRoadMaterial = 0;

    CPPhysics();
    ~CPPhysics() override;
    CPPhysics(const CPPhysics&) = delete;
    CPPhysics& operator=(const CPPhysics&) = delete;

    // --- the task ---
    // The fixed-step loop, the removals, then the pose copy.
    void Update() override;
    // ReleaseAll, then the task is finished.
    void Stop() override;
    int32_t GetKind() const override { return 1; }
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPPhysics"; }

    // --- the level ---
    // A new world (an earlier one is destroyed first; the grid stays).
    // False, and no world, when its memory cannot be had.
    bool CreateWorld();
    // The game's callers pass the level's origin, size and three pool
    // sizes; the world's sizes are the game's own, so these are ignored.
    bool CreateWorld(const VECTOR3& origin, const VECTOR3& size, int32_t, int32_t, int32_t);
    // Replaces the level grid by one of the road model's drawable (its mesh
    // carried by its owner's world matrix). Anything that is not a static
    // mesh gives an empty grid: bodies then fall through the level.
    void BuildLevelCollision(IPRenderNode* road);
    // Keeps the node referenced until ReleaseAll.
    void AddTerrainNode(IPMMObject* node);
    // Creates the body of an object with CPPhysicData at its position and
    // orientation, in the given material; its user data is the object.
    // Nothing for an object without CPPhysicData, one that already has a
    // body, or without a world.
    void AddObject(CPGameObject* object, uint8_t active, int32_t material);
    // The object's pose follows its body from the next update (once).
    void ActivateObject(CPGameObject* object);
    // The pose no longer follows; the body is disabled.
    void DeactivateObject(CPGameObject* object);
    // Through the car hook: the participant's car built in this world, and
    // the controls handed to it.
    void CreateCar(CPGameObject* participant, uint8_t isPlayer);
    void DriveCar(CPGameObject* participant, float throttle, float steering);
    // Parks the data's body below the level, disables it and queues it for
    // freeing; the data forgets it at once. Without a body only the parking
    // height moves on.
    void RemoveObject(CPPhysicData* data);
    // z of the nearest collision vertex in the point's grid cell (see
    // CPLevelCollision::GetGroundHeight).
    float GetGroundHeight(const VECTOR3& point) const;
    // Destroys the world and everything the level built: the grid, the
    // held references, the removal records and the physics-object set.
    // Every data and car lets go of its bodies first.
    void ReleaseAll();

    // --- reading ---
    PhysicsWorld* GetWorld() const { return m_world; }
    CPLevelCollision& GetLevelCollision() { return m_level; }
    const CPLevelCollision& GetLevelCollision() const { return m_level; }
    const std::vector<CPGameObject*>& GetPhysicsObjects() const { return m_objects; }
    float GetStepAccumulator() const { return m_accumulator; }
    float GetParkingHeight() const { return m_parkingHeight; }
    size_t GetPendingRemovalCount() const { return m_pending.size(); }

    // --- for CPPhysicData ---
    // The data is going: its owner leaves the set and its body is removed.
    void ForgetData(CPPhysicData* data);

    // The world's triangle query: the grid's triangles around a body's box,
    // gathered into the body's CPPhysicData.
    static void TriangleQuery(const VECTOR3& boxMin, const VECTOR3& boxMax, const int32_t** indices,
                              const StaticTriangle** triangles, const float** vertices, int32_t* indexCount,
                              int32_t* triangleCount, PhysicsBody* body);

private:
    struct Removal {
        RigidBody* rigidBody = nullptr;
        AnimatedBody* animatedBody = nullptr;
        int32_t countdown = kRemovalCountdown;
    };

    bool CreateBody(CPPhysicData& data, CPGameObject& object, uint8_t active, int32_t material);
    void SyncObjects();
    void CountDownRemovals();
    // The world and what points into it; the grid is kept.
    void DestroyWorld();
    void LowerParkingHeight();

    CPLevelCollision m_level;
    float m_parkingHeight = kFirstParkingHeight;
    std::vector<Removal> m_pending;
    std::vector<CPSmartPtr<IPMMObject>> m_heldReferences;
    std::vector<CPGameObject*> m_objects;
    PhysicsWorld* m_world = nullptr;
    NarrowPhaseStage* m_narrowPhase = nullptr;
    float m_accumulator = 0.0f;
    // The data whose bodies live in the world.
    std::unordered_set<CPPhysicData*> m_bodied;
    // Where a query for a body of no CPPhysicData gathers.
    std::vector<int32_t> m_scratch;
};

// The physics task, or null before start-up made it and after it is gone.
CPPhysics* GetPhysics();
