#pragma once
// Helpers of the model compiler for building meshes vertex by vertex in the
// layout the scene reads: position, normal, tangent, binormal, texture
// coordinates and, for skinned meshes, four bone weights and binding numbers.
#include <cstdint>
#include <string>
#include <vector>

#include "anim/anim_file.h"

namespace NModelc
{
struct SBuildVertex
{
	CVec3 position;
	CVec3 normal{0, 0, 1};
	CVec3 tangent{1, 0, 0};
	CVec3 binormal{0, 1, 0};
	float u = 0;
	float v = 0;
	uint8_t weights[4] = {255, 0, 0, 0};
	uint8_t bones[4] = {0, 0, 0, 0}; // numbers of the mesh's bone bindings
};

// Triangles of vertices; indices three per triangle.
struct SBuildMesh
{
	std::vector<SBuildVertex> vertices;
	std::vector<uint32_t> indices;

	// Appends another mesh's triangles; its vertices follow ours.
	void Append(const SBuildMesh &other);
	// Moves every vertex by offset.
	void Translate(const CVec3 &offset);
	// Sets every vertex to lean wholly on one binding.
	void BindRigidly(uint8_t binding);
};

// The in-file mesh: one triangle group of material 0 over every triangle.
NAnimation::SMesh MakeMesh(const std::string &name, const SBuildMesh &mesh, bool skinned);

// Smallest box around the positions: size (extent) and centre.
void GetExtent(const SBuildMesh &mesh, CVec3 *size, CVec3 *center);
} // namespace NModelc
