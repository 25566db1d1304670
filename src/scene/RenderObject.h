#pragma once
// The static mesh part (kind 0): a mesh in its owner's local frame, kept
// transformed to world space and rewritten only in frames after the owner
// moved, or drawn from its own named buffers with the owner's world matrix.
//
// Ownership: the game object that holds the node deletes it; the node's
// owner link is plain. The node owns and deletes its texture animations.
#include <cstdint>
#include <string>
#include <vector>

#include "core/SmartPtr.h"
#include "render/Material.h"
#include "render/RenderNode.h"

class CPGameObject;
class CPTextureAnimation;

class CPRenderObject : public IPRenderNode
{
public:
    explicit CPRenderObject(CPGameObject* owner);
    ~CPRenderObject() override;
    CPRenderObject(const CPRenderObject&) = delete;
    CPRenderObject& operator=(const CPRenderObject&) = delete;

    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPRenderObject"; }

    bool HasOwnBuffers() const override { return m_ownBuffers; }
    // A node drawn from its own buffers keeps no transformed copy; turned
    // back to the ring, the copy starts again as the source.
    void SetOwnBuffers(bool ownBuffers) override;
    int32_t GetVertexCount() override { return static_cast<int32_t>(m_sourceVertices.size()); }
    int32_t GetIndexCount() override { return static_cast<int32_t>(m_indices.size()); }
    // Nothing with own buffers or without transformed vertices; otherwise
    // brings the world copy up to date when the owner moved, then writes it
    // (through the texture animations when there are any) and the indices
    // plus base.
    void WriteVertices(CPVertex* vertices, uint16_t* indices, uint16_t base, bool staticAppend) override;
    // The indices unchanged, with the first and last entry; nothing for an
    // empty index array or without transformed vertices.
    void WriteIndices(uint16_t* indices, int32_t unused, uint16_t* firstIndex, uint16_t* lastIndex) override;
    CPSmartPtr<CPMaterial> GetMaterial() override { return m_material; }
    CPNamedBuffers* GetNamedBuffers() const override { return m_namedBuffers; }
    const MATRIX* GetWorldMatrix() const override { return &m_worldMatrix; }

    // Copies the source's mesh, material, buffer flag and name (its named
    // buffers looked up again by that name) and clones its texture
    // animations. The owner is copied too; callers set their own after.
    void CopyFrom(const CPRenderObject& source);
    // The world copy from the owner's world matrix (positions with the
    // translation, normals with the upper 3x3, diffuse from the source);
    // nothing with own buffers.
    void UpdateWorldVertices();
    // Bakes the matrix into the source mesh. With own buffers the node then
    // takes the buffers of its name and the matrix, made from the baked mesh.
    void TransformVertices(const MATRIX& matrix);

    // The mesh readers fill the arrays: the transformed copy starts as the
    // source (so its texture pairs and specular colour are the mesh's),
    // unless the node has its own buffers.
    void SetMesh(std::vector<CPVertex> vertices, std::vector<uint16_t> indices);
    // Hands the source arrays to the caller (the node is left without a mesh
    // until the next SetMesh), so a mesh rebuilt every frame keeps its room.
    void TakeMesh(std::vector<CPVertex>& vertices, std::vector<uint16_t>& indices);
    // Room for that many vertices in the transformed copy (a mesh rebuilt
    // every frame knows the most it will hold); nothing with own buffers.
    void ReserveWorldCopy(size_t vertices);
    // What a mesh of that size holds here: its source, its world copy and
    // its indices.
    static uint64_t HeldBytesOf(size_t vertices, size_t indices)
    {
        return uint64_t(vertices) * 2 * sizeof(CPVertex) + uint64_t(indices) * sizeof(uint16_t);
    }
    uint64_t GetHeldBytes() const { return HeldBytesOf(m_sourceVertices.size(), m_indices.size()); }
    const std::vector<CPVertex>& GetSourceVertices() const { return m_sourceVertices; }
    const std::vector<uint16_t>& GetIndices() const { return m_indices; }
    const std::vector<CPVertex>& GetTransformedVertices() const { return m_transformedVertices; }

    void SetMaterial(const CPSmartPtr<CPMaterial>& material) { m_material = material; }
    CPGameObject* GetOwner() const { return m_owner; }
    void SetOwner(CPGameObject* owner) { m_owner = owner; }
    // Written by the owner after each update of its world matrix.
    void SetWorldMatrix(const MATRIX& world) { m_worldMatrix = world; }
    // The node takes its named buffers (made from its mesh) by that name.
    void SetBufferName(const std::string& name);
    const std::string& GetBufferName() const { return m_bufferName; }

    // Texture animations applied in order when writing; the node owns them.
    void AddModifier(CPTextureAnimation* modifier);
    const std::vector<CPTextureAnimation*>& GetModifiers() const { return m_modifiers; }

private:
    void LookUpNamedBuffers();

    CPGameObject* m_owner; // not owned
    bool m_hasModifiers = false;
    std::vector<CPTextureAnimation*> m_modifiers; // owned
    std::vector<CPVertex> m_sourceVertices;
    std::vector<uint16_t> m_indices;
    std::vector<CPVertex> m_transformedVertices;
    CPSmartPtr<CPMaterial> m_material;
    bool m_ownBuffers = false;
    MATRIX m_worldMatrix;
    std::string m_bufferName;
    CPNamedBuffers* m_namedBuffers = nullptr; // the renderer's
};
