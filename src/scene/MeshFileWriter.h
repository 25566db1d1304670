#pragma once
// Writes the binary model files of MeshFile.h, byte for byte as the readers
// expect them, into a file writer: the content tool makes the demo models
// with it and tests make their fixtures with it. Each record has its own
// function so that its layout can be checked on its own.
#include <cstdint>
#include <string>
#include <vector>

#include "core/FileWriter.h"
#include "scene/MeshFile.h"

// 260 bytes: the name (cut to 259 characters) and zeros.
void WriteMeshName(CPFileWriter& out, const std::string& name);
void WriteMeshVertex(CPFileWriter& out, const CPVertex& vertex);
void WriteMeshPose(CPFileWriter& out, const MeshPose& pose);
void WriteMeshBody(CPFileWriter& out, const MeshBody& body);
void WriteMeshBox(CPFileWriter& out, const MeshBox& box);
void WriteMeshShape(CPFileWriter& out, const MeshShape& shape);
// The 4x3 part of the matrix, column by column (the last column is not stored).
void WriteMeshMatrix(CPFileWriter& out, const MATRIX& matrix);

// Plain nodes use name, vertices, indices, boxes and children; physics nodes
// add pose, body and shapes and ignore boxes.
void WritePlainMeshNode(CPFileWriter& out, const MeshNode& node);
void WritePhysicsMeshNode(CPFileWriter& out, const MeshNode& node);
void WriteAnimationBlock(CPFileWriter& out, const AnimationBlock& block);
void WriteAnimatedNode(CPFileWriter& out, const AnimatedNode& node);

// Whole files. The transform table is written when hasTransformTable is set.
void WriteMeshFile(CPFileWriter& out, const MeshFile& file, bool physicsNodes);
void WriteAnimatedModelFile(CPFileWriter& out, const AnimatedNode& root);
void WritePartAnimationFile(CPFileWriter& out, const PartAnimationFile& file);

// The smallest model worth placing, for fixtures: one triangle with a part
// box of half-size `half` about its origin.
MeshNode MakeBoxedTriangleNode(const std::string& name, float half);

// The bytes of a whole file, for callers that keep them in memory.
std::vector<uint8_t> MeshFileBytes(const MeshFile& file, bool physicsNodes);
std::vector<uint8_t> AnimatedModelFileBytes(const AnimatedNode& root);
std::vector<uint8_t> PartAnimationFileBytes(const PartAnimationFile& file);
