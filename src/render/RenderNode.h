#pragma once
// The drawable attached to a game object: what a render block asks of it to
// write it into a buffer pair, or to draw it from its own named buffers with
// its world matrix. The drawable kinds (meshes, animated meshes, sprites,
// particles, the minimap) live above the renderer and implement this.
#include <cstdint>

#include "core/MMObject.h"
#include "core/SmartPtr.h"
#include "platform/gfx/math/Math3D.h"
#include "render/Vertex.h"

class CPMaterial;
struct CPNamedBuffers;

class IPRenderNode : public IPMMObject
{
public:
    IPRenderNode() = default;
    IPRenderNode(const IPRenderNode& other) : IPMMObject(other) {}
    IPRenderNode& operator=(const IPRenderNode& other)
    {
        IPMMObject::operator=(other);
        return *this;
    }
    // A node that goes while material blocks still list it for the frame
    // (its owner was deleted after it was submitted) leaves those lists, so
    // the frame never reads it.
    ~IPRenderNode() override;

    // True when the geometry lives in the node's own named buffers and is
    // drawn with its world matrix instead of being written into a ring.
    virtual bool HasOwnBuffers() const { return false; }
    virtual void SetOwnBuffers(bool ownBuffers) {}
    // What WriteVertices will write now.
    virtual int32_t GetVertexCount() = 0;
    virtual int32_t GetIndexCount() = 0;
    // Writes GetVertexCount vertices and GetIndexCount indices, each index
    // plus base. staticAppend is set when the node is appended once to a
    // static buffer instead of written for one frame.
    virtual void WriteVertices(CPVertex* vertices, uint16_t* indices, uint16_t base, bool staticAppend) = 0;
    // Copies the node's indices unchanged and reports the first and last
    // entry; nodes that keep no index array write nothing.
    virtual void WriteIndices(uint16_t* indices, int32_t unused, uint16_t* firstIndex, uint16_t* lastIndex) {}
    virtual CPSmartPtr<CPMaterial> GetMaterial() = 0;

    // For nodes with their own buffers: the buffers and the world matrix
    // they are drawn with. Null for nodes written into a ring.
    virtual CPNamedBuffers* GetNamedBuffers() const { return nullptr; }
    virtual const MATRIX* GetWorldMatrix() const { return nullptr; }

private:
    friend class CPIVBlock;
    // Entries of this node in the material blocks' lists of the frame.
    int32_t m_blockListings = 0;
};
