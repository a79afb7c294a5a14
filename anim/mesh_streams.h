#pragma once
// What the scene's loaders take out of one mesh of a model file: positions,
// drawn vertices, 16-bit triangles of one triangle group or of all, and the
// skin (four weights and four skeleton bone numbers per vertex).
#include <cstdint>

#include "anim/anim_file.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"

namespace NAnimation
{
// Three vertex indices of one triangle, as index buffers take them.
struct SMeshTriangle
{
	uint16_t i1 = 0;
	uint16_t i2 = 0;
	uint16_t i3 = 0;
};
static_assert(sizeof(SMeshTriangle) == 6);

// Position, normal, tangent and binormal (each zero without its member) and
// texture coordinates ("TextureCoordinates", else "TextureCoordinates0",
// else zero) of one vertex.
struct SMeshStreamVertex
{
	CVec3 position;
	CVec3 normal;
	float u = 0;
	float v = 0;
	CVec3 tangent;
	CVec3 binormal;
};
static_assert(sizeof(SMeshStreamVertex) == 56);

// The skin of one vertex: weights and the skeleton's bone numbers.
struct SSkinVertex
{
	float weights[4] = {0, 0, 0, 0};
	uint8_t bones[4] = {0, 0, 0, 0};
};
static_assert(sizeof(SSkinVertex) == 20);

// The positions of every vertex; false (output unchanged) without a "Position" member.
bool BuildPositionStream(const SMesh &mesh, nstl::vector<CVec3> *positions);
// Every vertex; false (output unchanged) without a "Position" member.
bool BuildVertexStream(const SMesh &mesh, nstl::vector<SMeshStreamVertex> *vertices);
// The triangles of triangle group piece, or of every group for -1. False
// with a message for a piece outside the groups or an index that 16 bits
// cannot hold (such a mesh must be split by its tool, never cut short).
bool BuildTriangles(const SMesh &mesh, int32_t piece, nstl::vector<SMeshTriangle> *triangles, nstl::string *error);
// The skin of vertexCount vertices against the skeleton. A mesh without
// bone bindings has no skin: true with the output unchanged. A rigid mesh
// leans wholly on its first binding's bone; a skinned one maps its binding
// numbers to the skeleton's bones by name. False with a message (output
// cleared) when a binding names a bone the skeleton does not have, when a
// bone number does not fit a byte, or when the weight and index members
// differ in size.
bool BuildSkinStreams(const SSkeleton &skeleton, const SMesh &mesh, nstl::vector<SSkinVertex> *skin, int32_t vertexCount, nstl::string *error);
// Index of the first model, in model order, that binds the mesh; -1 when none does.
int32_t FindModelOfMesh(const SFileInfo &info, int32_t mesh);
// True when text ends with suffix (exact bytes); false when text is shorter.
bool EndsWith(const char *suffix, const char *text);
} // namespace NAnimation
