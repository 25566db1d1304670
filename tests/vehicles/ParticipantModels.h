#pragma once
// What the participant tests make their game folders and read their
// scripts' inboxes with.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/math/Math3D.h"
#include "scene/MeshFileWriter.h"

namespace participant_test
{

// The shadow model's mesh: one small triangle whose part box is the
// footprint, of the half-size given.
inline std::vector<uint8_t> ShadowMeshBytes(const VECTOR3& half)
{
    MeshNode node;
    node.name = "shadow";
    node.vertices.resize(3);
    node.vertices[1].x = 1;
    node.vertices[2].y = 1;
    node.indices = {0, 1, 2};
    node.boxes.push_back({VECTOR3(), half});
    MeshFile mesh;
    mesh.roots = {node};
    return MeshFileBytes(mesh, false);
}

// The "command|param|..." lines of an inbox that are that command's.
inline std::vector<std::string> Only(const std::vector<std::string>& inbox, const std::string& command)
{
    std::vector<std::string> out;
    for (const std::string& line : inbox)
        if (line.compare(0, command.size(), command) == 0)
            out.push_back(line);
    return out;
}

} // namespace participant_test
