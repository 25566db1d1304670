#pragma once
// Vertex and index buffers of their own for static meshes drawn many times
// with different world matrices (car parts, weapons, pick-ups): one pair per
// mesh name, shared by every render object of that name. The buffers are
// managed, so they survive a device loss.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/math/Math3D.h"
#include "render/Vertex.h"

struct CPNamedBuffers {
    // A large mesh is cut into runs of this many triangles along its index
    // list, each with the box of its vertices in the mesh's own space, so it
    // can be drawn only where it meets the view.
    static constexpr int kRunTriangles = 32;
    struct Run {
        int firstIndex = 0;
        int indexCount = 0;
        VECTOR3 min, max;
    };
    // Runs one after another in groups of this many, each with the box of
    // its runs, so a view asks a group before its runs.
    static constexpr int kGroupRuns = 16;
    struct RunGroup {
        int firstRun = 0;
        int runCount = 0;
        VECTOR3 min, max;
    };

    GfxVertexBuffer* vertexBuffer = nullptr;
    GfxIndexBuffer* indexBuffer = nullptr;
    int vertexCount = 0;
    int primitiveCount = 0;
    // Empty for a mesh of fewer than four runs.
    std::vector<Run> runs;
    std::vector<RunGroup> groups;
};

class CPNamedBufferStore
{
public:
    CPNamedBufferStore() = default;
    ~CPNamedBufferStore();
    CPNamedBufferStore(const CPNamedBufferStore&) = delete;
    CPNamedBufferStore& operator=(const CPNamedBufferStore&) = delete;

    // The record of the name (any letter case), made on first request from
    // the given geometry; later requests get the first record unchanged.
    // The counts are checked against the arrays; a failed creation or lock
    // is reported and leaves that buffer null (the record still exists).
    // Null only for a null device on the first request, or when the memory
    // account in force refuses the new buffers (core/MemoryAccount.h).
    CPNamedBuffers* Get(GfxDevice* device, const std::string& name, const CPVertex* vertices,
                        const uint16_t* indices, int vertexCount, int indexCount);
    // Releases every record's buffers and empties the map. The records stay
    // allocated (render objects may still point at them) with null buffers,
    // until the store is destroyed.
    void ReleaseAll();

    size_t GetCount() const { return m_records.size(); }
    size_t GetReleasedCount() const { return m_released.size(); }

private:
    std::unordered_map<std::string, std::unique_ptr<CPNamedBuffers>> m_records;
    std::vector<std::unique_ptr<CPNamedBuffers>> m_released;
};
