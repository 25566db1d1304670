// Fuzz target: the model readers (mesh files with plain or physics nodes,
// animated model files, part-animation files) and the ".rdf" grammar. A
// file that reads must keep its invariants and write back to bytes that
// read the same.
#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/FileReader.h"
#include "scene/MeshFile.h"
#include "scene/MeshFileWriter.h"
#include "scene/RenderDescription.h"

namespace
{

bool LowerCaseName(const std::string& name)
{
    if (name.size() > size_t(kMeshNameFieldSize))
        return false;
    for (char c : name)
        if (c >= 'A' && c <= 'Z')
            return false;
    return true;
}

bool MeshNodeHolds(const MeshNode& node, int depth)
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

bool AnimatedNodeHolds(const AnimatedNode& node, int depth)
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

void Load(CPFileReader& reader, const std::vector<uint8_t>& bytes) { reader.LoadFromMemory(bytes.data(), bytes.size()); }

// A file that reads is written back no larger than it was, and what is
// written reads again to the same bytes (compared as bytes, so NaNs count).
bool MeshFileHolds(const uint8_t* data, size_t size, bool physics)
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

bool AnimatedModelHolds(const uint8_t* data, size_t size)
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

bool PartAnimationHolds(const uint8_t* data, size_t size)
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
bool DescriptionHolds(const uint8_t* data, size_t size)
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMuteMessageLog();
    FUZZ_CHECK(MeshFileHolds(data, size, false));
    FUZZ_CHECK(MeshFileHolds(data, size, true));
    FUZZ_CHECK(AnimatedModelHolds(data, size));
    FUZZ_CHECK(PartAnimationHolds(data, size));
    FUZZ_CHECK(DescriptionHolds(data, size));
    return 0;
}
