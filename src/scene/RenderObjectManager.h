#pragma once
// The render-object library: turns a model's description (a ".rdf" file in
// "Data\Meshes") into a tree of game objects, built from its mesh file or its
// animated model files, with sprites, lights, particle systems, levels of
// detail and the material and behaviour of every part. Every call reads the
// files again (a description once, however many levels of detail name it)
// and builds a new tree; what loads share (materials, textures,
// effects, static buffers, vertex animations) is shared by their own caches.
//
// Ownership: the caller owns the tree LoadRenderObject returns and deletes
// it. Trees handed to scripts are adopted by the library, which deletes
// those still alive and without a parent when it is destroyed.
//
// What a load builds and keeps is charged to the memory account in force
// (core/MemoryAccount.h) before it is made: each part and its mesh's arrays
// (held by the tree), the textures, static buffers and vertex animations
// it adds to the caches. Once a charge is refused nothing more is built and
// what was is deleted: the load gives null.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gfx/GfxTypes.h"
#include "scene/MeshFile.h"
#include "scene/RenderDescription.h"

class CPGameObject;

class CPRenderObjectManager
{
public:
    // Nested loads (levels of detail, the stand-in) go this deep at most.
    static constexpr int kMaxNesting = 8;
    // The model that stands in for a missing description.
    static constexpr const char* kFallbackName = "wrong.rdf";

    CPRenderObjectManager();
    virtual ~CPRenderObjectManager();
    CPRenderObjectManager(const CPRenderObjectManager&) = delete;
    CPRenderObjectManager& operator=(const CPRenderObjectManager&) = delete;

    // The tree of the description "Data\Meshes\<name>" (extension included),
    // with passKeyBase added to every part's "type". A missing description is
    // replaced by "wrong.rdf" once; null, with a line in the message log,
    // when no root could be built.
    CPGameObject* LoadRenderObject(const std::string& name, int32_t passKeyBase);
    // A load someone else asked for (a script's), admitted before anything
    // is built: admit gets how many models the description would build (the
    // root, its levels of detail and stand-ins, nested), counted from the
    // descriptions alone up to maxModels (maxModels + 1 means more), and
    // false from it refuses the load. What the load builds and reads is
    // charged to the account in force; the tree holds what was charged for
    // it (CPGameObject::GetHeldMemory).
    struct Admission {
        size_t maxModels = 0;
        std::function<bool(size_t models)> admit;
    };
    CPGameObject* LoadRenderObject(const std::string& name, int32_t passKeyBase, const Admission& admission);
    // The models a load of the description would build, as above; nothing is
    // built and nothing is logged.
    size_t CountModels(const std::string& name, size_t maxModels);

    // Applies a part's section (key -> value, lower case) to a node: its
    // material, shadow and fire materials, flags, script, texture animations
    // and part animations.
    void ParseObjectDescription(CPGameObject* node, const RenderSection& section, int32_t passKeyBase);

    // The part-animation file "Data\Animations\<file>" into the map, node
    // name -> track (a later track of a name replaces an earlier one). False,
    // with a line in the log, and the map unchanged when it cannot be read.
    bool LoadAnimations(const std::string& file, std::map<std::string, PartAnimationTrack>& tracks);

    // Shadow textures for the parts of the description being loaded.
    void SetShadowTexturesActive(bool active) { m_load.shadowTextures = active; }
    bool AreShadowTexturesActive() const { return m_load.shadowTextures; }

    // Written into the diffuse colour of every vertex read from a model file.
    GfxColor GetMeshVertexColour() const { return m_meshVertexColour; }
    void SetMeshVertexColour(GfxColor colour) { m_meshVertexColour = colour; }
    // The mesh file of the model being loaded, lower case: the prefix of the
    // static buffers of its parts.
    const std::string& GetCurrentMeshName() const { return m_load.meshName; }
    // The animated model file read last (it names the vertex animations).
    const std::string& GetCurrentAnimationFile() const { return m_animationFile; }

    // Keeps a tree a script loaded, to delete it at shut-down if nothing
    // else took it.
    void AdoptScriptTree(CPGameObject* root);

private:
    // What one load sets for its own parts; a nested load keeps its own and
    // gives the outer load's back when it returns.
    struct LoadState {
        bool shadowTextures = false;
        std::string shadowPrefix, shadowSuffix, shadowEffectSuffix;
        std::string meshName;
    };
    using SectionMap = std::map<std::string, RenderSection>;
    // A description as one load read it: each file is read once per load,
    // however many levels of detail name it.
    struct ReadDescription {
        bool found = false;
        RenderDescription description;
    };
    enum class Form { Mesh, Animated, Empty };

    CPGameObject* LoadTree(const std::string& name, int32_t base);
    CPGameObject* Load(const std::string& name, int32_t base, int depth, bool standIn);
    // The description a load at that depth builds from, or null with
    // useStandIn set when the stand-in is to be loaded in its place, or null
    // when nothing is to be loaded (with a line in the log when report).
    const RenderDescription* OpenDescription(const std::string& name, int depth, bool standIn, bool report,
                                             bool* useStandIn);
    size_t CountModels(const std::string& name, int depth, bool standIn, size_t maxModels);
    static Form FormOf(const RenderDescription& description);
    CPGameObject* Build(const std::string& name, const RenderDescription& description, int32_t base, int depth,
                        SectionMap& sections);
    CPGameObject* BuildMeshRoot(const std::string& name, const std::string& file, int32_t base,
                                SectionMap& sections);
    CPGameObject* BuildAnimatedRoot(const std::string& name, const std::string& model, int32_t base,
                                    SectionMap& sections);
    CPGameObject* BuildPlainNode(const MeshNode& node, int32_t base, SectionMap& sections);
    CPGameObject* BuildPhysicsNode(const MeshNode& node, int32_t base, SectionMap& sections);
    CPGameObject* BuildAnimatedNode(const AnimatedNode& node, const std::string& animation, int32_t base,
                                    SectionMap& sections);
    void AddAnimation(CPGameObject* object, const AnimatedNode& node, const std::string& animation,
                      const std::string& file);
    void AddLaterAnimation(CPGameObject* object, const AnimatedNode& node, const std::string& animation,
                           const std::string& file);

    void AddSprites(CPGameObject* root, const RenderDescription& description, Form form, int32_t base,
                    SectionMap& sections);
    void AddLights(CPGameObject* root, const RenderDescription& description);
    void AddParticleSystems(CPGameObject* root, const RenderDescription& description);
    void AddLevelsOfDetail(CPGameObject* root, const RenderDescription& description, int32_t base, int depth);

    GfxColor m_meshVertexColour = 0xFFFFFFFFu;
    LoadState m_load;
    std::string m_animationFile;
    // Descriptions being loaded now, lower case (a level of detail naming
    // one of them would never end).
    std::set<std::string> m_loading;
    // What the load under way read, by lower-case name; emptied when it ends.
    std::unordered_map<std::string, std::unique_ptr<ReadDescription>> m_read;
    int m_loads = 0; // nesting of LoadTree
    std::vector<int32_t> m_scriptTrees; // serials
};

CPRenderObjectManager* GetRenderObjectManager();
