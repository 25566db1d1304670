#pragma once
// The render-object library: turns a model's description (a ".rdf" file in
// "Data\Meshes") into a tree of game objects, built from its mesh file or its
// animated model files, with sprites, lights, particle systems, levels of
// detail and the material and behaviour of every part. Every call reads the
// files again and builds a new tree; what loads share (materials, textures,
// effects, static buffers, vertex animations) is shared by their own caches.
//
// Ownership: the caller owns the tree LoadRenderObject returns and deletes
// it. Trees handed to scripts are adopted by the library, which deletes
// those still alive and without a parent when it is destroyed.
#include <cstdint>
#include <map>
#include <set>
#include <string>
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

    CPGameObject* Load(const std::string& name, int32_t base, int depth, bool standIn);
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

    enum class Form { Mesh, Animated, Empty };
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
    std::vector<int32_t> m_scriptTrees; // serials
};

CPRenderObjectManager* GetRenderObjectManager();
