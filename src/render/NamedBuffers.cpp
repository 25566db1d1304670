#include "render/NamedBuffers.h"

#include <algorithm>
#include <cstring>

#include "core/MemoryAccount.h"
#include "core/MessageLog.h"
#include "core/StringUtils.h"
#include "render/RenderError.h"

namespace
{
void Report(const char* call, HRESULT result) { ReportDeviceError("Render\\PRender", __LINE__, call, result); }

template <class Buffer> void ReleaseBuffer(Buffer*& buffer)
{
    if (buffer)
        buffer->Release();
    buffer = nullptr;
}

// Copies the bytes into the whole buffer; false (reported) when the lock fails.
template <class Buffer> bool Fill(Buffer* buffer, const void* data, uint32_t bytes, const char* call)
{
    void* target = nullptr;
    HRESULT hr = buffer->Lock(0, 0, &target, 0);
    if (FAILED(hr) || !target) {
        Report(call, hr);
        return false;
    }
    std::memcpy(target, data, bytes);
    buffer->Unlock();
    return true;
}
}

CPNamedBufferStore::~CPNamedBufferStore() { ReleaseAll(); }

CPNamedBuffers* CPNamedBufferStore::Get(GfxDevice* device, const std::string& name, const CPVertex* vertices,
                                        const uint16_t* indices, int vertexCount, int indexCount)
{
    std::string key = name;
    ToLowerCase(key);
    if (auto it = m_records.find(key); it != m_records.end())
        return it->second.get();
    if (!device)
        return nullptr;
    // The buffers are managed: the device's copy and the managed one.
    const uint64_t held = 2 * (uint64_t(std::max(vertexCount, 0)) * sizeof(CPVertex) +
                               uint64_t(std::max(indexCount, 0)) * sizeof(uint16_t));
    if (!HoldCachedMemory(held))
        return nullptr;

    // The mesh is copied only until it is in the buffers: the device keeps it.
    auto record = std::make_unique<CPNamedBuffers>();
    std::vector<CPVertex> meshVertices;
    std::vector<uint16_t> meshIndices;
    if (vertices && vertexCount > 0)
        meshVertices.assign(vertices, vertices + vertexCount);
    if (indices && indexCount > 0)
        meshIndices.assign(indices, indices + indexCount);
    // Indices that point past the vertices would make the device read
    // outside the buffer: drop the mesh's triangles instead.
    const size_t count = meshVertices.size();
    if (std::any_of(meshIndices.begin(), meshIndices.end(), [count](uint16_t i) { return i >= count; })) {
        GetMessageLog()->Print(0, "Render: mesh \"%s\" has indices past its %zu vertices; it is not drawn\n",
                               name.c_str(), count);
        meshIndices.clear();
    }
    meshIndices.resize(meshIndices.size() / 3 * 3);
    record->vertexCount = int(meshVertices.size());
    record->primitiveCount = int(meshIndices.size() / 3);
    const int runIndices = 3 * CPNamedBuffers::kRunTriangles;
    if (record->primitiveCount >= 4 * CPNamedBuffers::kRunTriangles)
        for (int first = 0; first < int(meshIndices.size()); first += runIndices) {
            CPNamedBuffers::Run run;
            run.firstIndex = first;
            run.indexCount = std::min(runIndices, int(meshIndices.size()) - first);
            for (int k = first; k < first + run.indexCount; ++k) {
                const CPVertex& v = meshVertices[meshIndices[size_t(k)]];
                const VECTOR3 p(v.x, v.y, v.z);
                if (k == first) {
                    run.min = run.max = p;
                } else {
                    Vec3Minimize(&run.min, &run.min, &p);
                    Vec3Maximize(&run.max, &run.max, &p);
                }
            }
            record->runs.push_back(run);
        }
    for (int first = 0; first < int(record->runs.size()); first += CPNamedBuffers::kGroupRuns) {
        CPNamedBuffers::RunGroup group;
        group.firstRun = first;
        group.runCount = std::min(CPNamedBuffers::kGroupRuns, int(record->runs.size()) - first);
        group.min = record->runs[size_t(first)].min;
        group.max = record->runs[size_t(first)].max;
        for (int r = first + 1; r < first + group.runCount; ++r) {
            Vec3Minimize(&group.min, &group.min, &record->runs[size_t(r)].min);
            Vec3Maximize(&group.max, &group.max, &record->runs[size_t(r)].max);
        }
        record->groups.push_back(group);
    }

    if (!meshVertices.empty()) {
        const uint32_t bytes = uint32_t(meshVertices.size() * sizeof(CPVertex));
        HRESULT hr = device->CreateVertexBuffer(bytes, GFXUSAGE_WRITEONLY, GFXFVF_SCENEVERTEX, GFXPOOL_MANAGED,
                                                &record->vertexBuffer, nullptr);
        if (FAILED(hr))
            Report("CreateVertexBuffer", hr);
        else if (!Fill(record->vertexBuffer, meshVertices.data(), bytes, "VertexBuffer::Lock"))
            ReleaseBuffer(record->vertexBuffer);
    }
    if (!meshIndices.empty()) {
        const uint32_t bytes = uint32_t(meshIndices.size() * sizeof(uint16_t));
        HRESULT hr = device->CreateIndexBuffer(bytes, GFXUSAGE_WRITEONLY, GFXFMT_INDEX16, GFXPOOL_MANAGED,
                                               &record->indexBuffer, nullptr);
        if (FAILED(hr))
            Report("CreateIndexBuffer", hr);
        else if (!Fill(record->indexBuffer, meshIndices.data(), bytes, "IndexBuffer::Lock"))
            ReleaseBuffer(record->indexBuffer);
    }
    CPNamedBuffers* result = record.get();
    m_records.emplace(key, std::move(record));
    return result;
}

void CPNamedBufferStore::ReleaseAll()
{
    for (auto& [name, record] : m_records) {
        ReleaseBuffer(record->vertexBuffer);
        ReleaseBuffer(record->indexBuffer);
        m_released.push_back(std::move(record));
    }
    m_records.clear();
}
