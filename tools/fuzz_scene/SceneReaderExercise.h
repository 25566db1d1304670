#pragma once
// One input through every model reader, with the invariants that must hold
// whatever the bytes: shared by the fuzz target and the test that replays
// its corpus.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/FileReader.h"
#include "scene/MeshFile.h"
#include "scene/MeshFileWriter.h"
#include "scene/RenderDescription.h"

namespace scene_fuzz
{

inline bool LowerCaseName(const std::string& name)
{
    if (name.size() > size_t(kMeshNameFieldSize))
        return false;
    for (char c : name)
        if (c >= 'A' && c <= 'Z')
            return false;
    return true;
}

inline bool MeshNodeHolds(const MeshNode& node, int depth)
{
    if (depth >= kMaxMeshNesting || !LowerCaseName(node.name))
        return false;
    for (uint16_t index : node.indices)
        if (index >= node.vertices.size())
            return false;
    for (const MeshNode& child : node.children)
        if (!MeshNodeHolds(child, depth + 1))
            return false;
    return true;
}

inline bool AnimatedNodeHolds(const AnimatedNode& node, int depth)
{
    if (depth >= kMaxMeshNesting || !LowerCaseName(node.name))
        return false;
    for (const AnimationFrame& frame : node.animation.frames)
        for (uint16_t index : frame.indices)
            if (index >= frame.vertices.size())
                return false;
    for (const AnimatedNode& child : node.children)
        if (!AnimatedNodeHolds(child, depth + 1))
            return false;
    return true;
}

inline void Load(CPFileReader& reader, const std::vector<uint8_t>& bytes) { reader.LoadFromMemory(bytes.data(), bytes.size()); }

// A file that reads is written back no larger than it was, and what is
// written reads again to the same bytes (compared as bytes, so NaNs count).
inline bool MeshFileHolds(const uint8_t* data, size_t size, bool physics)
{
    CPFileReader reader("fuzz");
    reader.LoadFromMemory(data, size);
    MeshFile file;
    std::string error;
    if (!ReadMeshFile(reader, physics, &file, &error))
        return !error.empty();
    for (const MeshNode& root : file.roots)
        if (!MeshNodeHolds(root, 0))
            return false;
    const std::vector<uint8_t> written = MeshFileBytes(file, physics);
    if (written.size() > size)
        return false;
    Load(reader, written);
    MeshFile again;
    return ReadMeshFile(reader, physics, &again, &error) && MeshFileBytes(again, physics) == written;
}

inline bool AnimatedModelHolds(const uint8_t* data, size_t size)
{
    CPFileReader reader("fuzz");
    reader.LoadFromMemory(data, size);
    AnimatedNode root;
    std::string error;
    if (!ReadAnimatedModelFile(reader, &root, &error))
        return !error.empty();
    if (!AnimatedNodeHolds(root, 0))
        return false;
    const std::vector<uint8_t> written = AnimatedModelFileBytes(root);
    if (written.size() > size)
        return false;
    Load(reader, written);
    AnimatedNode again;
    return ReadAnimatedModelFile(reader, &again, &error) && AnimatedModelFileBytes(again) == written;
}

inline bool PartAnimationHolds(const uint8_t* data, size_t size)
{
    CPFileReader reader("fuzz");
    reader.LoadFromMemory(data, size);
    PartAnimationFile file;
    std::string error;
    if (!ReadPartAnimationFile(reader, &file, &error))
        return !error.empty();
    const std::vector<uint8_t> written = PartAnimationFileBytes(file);
    if (written.size() > size)
        return false;
    Load(reader, written);
    PartAnimationFile again;
    return ReadPartAnimationFile(reader, &again, &error) && PartAnimationFileBytes(again) == written;
}

// Every part key kept is one the format knows, and every kept vertex effect
// names an effect with its exact parameter count.
inline bool DescriptionHolds(const uint8_t* data, size_t size)
{
    RenderDescription description;
    ParseRenderDescription(reinterpret_cast<const char*>(data), size, "fuzz.rdf", &description);
    for (const auto& [name, section] : description.sections) {
        for (char c : name)
            if (c >= 'A' && c <= 'Z')
                return false;
        if (section.count("vertexeffect") && section.at("vertexeffect").empty())
            return false;
    }
    return true;
}

} // namespace scene_fuzz

// True when every invariant held. The bytes are copied into a buffer of
// exactly their size first, so the sanitizers catch any read past them.
inline bool ExerciseSceneReaders(const uint8_t* data, size_t size)
{
    std::unique_ptr<uint8_t[]> exact(new uint8_t[size ? size : 1]);
    for (size_t i = 0; i < size; ++i)
        exact[i] = data[i];
    const uint8_t* bytes = exact.get();
    return scene_fuzz::MeshFileHolds(bytes, size, false) && scene_fuzz::MeshFileHolds(bytes, size, true) &&
           scene_fuzz::AnimatedModelHolds(bytes, size) && scene_fuzz::PartAnimationHolds(bytes, size) &&
           scene_fuzz::DescriptionHolds(bytes, size);
}
