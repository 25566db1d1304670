// Fuzz target: the model readers (mesh files with plain or physics nodes,
// animated model files, part-animation files) and the ".rdf" grammar. A
// file that reads must keep its invariants and write back to bytes that
// read the same. The input as a description of the model library, under
// two names its levels of detail may give, is counted as a load would build
// it: the count ends, and never passes its bound by more than one.
#include "FuzzSupport.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <filesystem>

#include "core/FileReader.h"
#include "scene/MeshFile.h"
#include "scene/MeshFileWriter.h"
#include "scene/RenderDescription.h"
#include "scene/RenderObjectManager.h"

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

// A file that reads keeps its invariants, is written back no larger than it
// was, and what is written reads again to the same bytes (compared as
// bytes, so NaNs count).
template <class Record, class Read, class Write, class Check>
bool RoundTripHolds(const uint8_t* data, size_t size, Read read, Write write, Check check)
{
    CPFileReader reader("fuzz");
    reader.LoadFromMemory(data, size);
    Record record;
    std::string error;
    if (!read(reader, &record, &error))
        return !error.empty();
    if (!check(record))
        return false;
    const std::vector<uint8_t> written = write(record);
    if (written.size() > size)
        return false;
    reader.LoadFromMemory(written.data(), written.size());
    Record again;
    return read(reader, &again, &error) && write(again) == written;
}

bool MeshFileHolds(const uint8_t* data, size_t size, bool physics)
{
    return RoundTripHolds<MeshFile>(
        data, size,
        [physics](CPFileReader& r, MeshFile* f, std::string* e) { return ReadMeshFile(r, physics, f, e); },
        [physics](const MeshFile& f) { return MeshFileBytes(f, physics); },
        [](const MeshFile& f) {
            for (const MeshNode& root : f.roots)
                if (!MeshNodeHolds(root, 0))
                    return false;
            return true;
        });
}

// Section names, keys and values come out lower case, and a vertex-effect
// line whose every entry was refused is not kept at all.
bool DescriptionHolds(const uint8_t* data, size_t size)
{
    RenderDescription description;
    ParseRenderDescription(reinterpret_cast<const char*>(data), size, "fuzz.rdf", &description);
    auto lower = [](const std::string& text) {
        return std::none_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    };
    for (const auto& [name, section] : description.sections) {
        if (!lower(name))
            return false;
        for (const auto& [key, value] : section)
            if (!lower(key) || !lower(value))
                return false;
        if (section.count("vertexeffect") && section.at("vertexeffect").empty())
            return false;
    }
    return true;
}

// The models a load of the input would build, counted from the
// descriptions alone (nothing is built).
bool ModelCountHolds(const uint8_t* data, size_t size)
{
    FuzzEnterGameFolder();
    static const bool made = std::filesystem::create_directories("Data/Meshes") || true;
    (void)made;
    FuzzWriteFile("Data/Meshes/fuzz.rdf", data, size);
    FuzzWriteFile("Data/Meshes/next.rdf", data, size);
    CPRenderObjectManager library;
    constexpr size_t kBound = 64;
    return library.CountModels("fuzz.rdf", kBound) <= kBound + 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMuteMessageLog();
    FUZZ_CHECK(MeshFileHolds(data, size, false));
    FUZZ_CHECK(MeshFileHolds(data, size, true));
    FUZZ_CHECK(RoundTripHolds<AnimatedNode>(data, size, ReadAnimatedModelFile, AnimatedModelFileBytes,
                                            [](const AnimatedNode& root) { return AnimatedNodeHolds(root, 0); }));
    FUZZ_CHECK(RoundTripHolds<PartAnimationFile>(data, size, ReadPartAnimationFile, PartAnimationFileBytes,
                                                 [](const PartAnimationFile&) { return true; }));
    FUZZ_CHECK(DescriptionHolds(data, size));
    FUZZ_CHECK(ModelCountHolds(data, size));
    return 0;
}
