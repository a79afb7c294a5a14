#pragma once
// The contents of one model file as the animation library holds them in
// memory: skeletons, meshes, models and animations. Model, skeleton,
// geometry and animation files all share this one format; a file simply
// leaves empty what it does not carry.
//
// Conventions:
// - times are seconds (the engine's milliseconds times 0.001);
// - SRowMatrix is for row vectors, (x, y, z, 1) * M, translation in the
//   fourth row: the transpose of an SHMatrix; every exchange with the
//   engine's matrices transposes;
// - cross references are indices into the vectors of SFileInfo and are
//   checked when the file is read: a reader never sees one out of range;
// - a skeleton lists a parent before its children.
#include <cstdint>

#include "misc/matrix.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"

namespace NAnimation
{
// 4x4 matrix for row vectors (translation in m[3][0..2]); identity when made.
struct SRowMatrix
{
	float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

// Which parts of a transform differ from identity.
enum ETransformFlags : uint32_t
{
	TF_HAS_POSITION = 1,
	TF_HAS_ORIENTATION = 2,
	TF_HAS_SCALE_SHEAR = 4,
};

// A local transform, applied to a point as scale-shear, then orientation,
// then position. An identity transform has flags 0.
struct STransform
{
	uint32_t flags = 0;
	CVec3 position;
	CQuat orientation; // (x, y, z, w), unit length
	float scaleShear[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; // row by row
};

//////////////////////////////////////////////////////////////////////////////
// Skeletons

struct SBone
{
	nstl::string name;
	int32_t parent = -1; // index of the parent bone (always lower), -1 for a root
	STransform local; // rest transform relative to the parent
	SRowMatrix inverseWorld; // inverse of the bone's rest world matrix (the skin's bind matrix)
};

struct SSkeleton
{
	nstl::string name;
	nstl::vector<SBone> bones;
};

//////////////////////////////////////////////////////////////////////////////
// Meshes

// Member names of the vertex layouts the scene reads (exact, case-sensitive).
constexpr const char *VM_POSITION = "Position"; // 3 floats
constexpr const char *VM_NORMAL = "Normal"; // 3 floats
constexpr const char *VM_TANGENT = "Tangent"; // 3 floats
constexpr const char *VM_BINORMAL = "Binormal"; // 3 floats
constexpr const char *VM_TEXCOORDS = "TextureCoordinates"; // 2 floats
constexpr const char *VM_TEXCOORDS0 = "TextureCoordinates0"; // 2 floats, when the former is absent
constexpr const char *VM_BONE_WEIGHTS = "BoneWeights"; // up to 4 bytes, weight = byte / 255
constexpr const char *VM_BONE_INDICES = "BoneIndices"; // up to 4 bytes: numbers of the mesh's bone bindings

enum EVertexMemberType : uint8_t
{
	VMT_FLOAT32 = 1,
	VMT_UINT8 = 2,
};

// One member of a vertex layout: count components of one type.
struct SVertexMember
{
	nstl::string name;
	uint8_t type = VMT_FLOAT32;
	int32_t count = 0;
};

// Interleaved vertices: members lie one after the other in list order with
// no padding, so a member's offset is the sum of the sizes before it and the
// stride is the sum of all sizes; vertices holds vertexCount * stride bytes.
struct SVertexData
{
	nstl::vector<SVertexMember> members;
	int32_t vertexCount = 0;
	nstl::vector<uint8_t> vertices;
};

// Bytes of one member (count * the size of its type).
int32_t GetMemberSize(const SVertexMember &member);
// Bytes of one vertex.
int32_t GetVertexStride(const SVertexData &data);
// Byte offset of the member of exactly that name, -1 when absent.
int32_t GetMemberOffset(const SVertexData &data, const char *name);
// Bytes of the member of exactly that name, 0 when absent.
int32_t GetMemberSize(const SVertexData &data, const char *name);

// A run of triangles drawn with one material: triangles firstTriangle to
// firstTriangle + triangleCount - 1 of the topology.
struct STriangleGroup
{
	int32_t materialIndex = 0;
	int32_t firstTriangle = 0;
	int32_t triangleCount = 0;
};

// Triangles as three vertex indices each (indices below the vertex count).
struct STopology
{
	nstl::vector<STriangleGroup> groups;
	nstl::vector<uint32_t> indices;
};

// A bone the mesh is skinned to, by name; a vertex's "BoneIndices" are
// numbers into the mesh's list of bindings, mapped to skeleton bones by name.
struct SBoneBinding
{
	nstl::string boneName;
};

struct SMesh
{
	nstl::string name;
	SVertexData vertexData;
	STopology topology;
	nstl::vector<SBoneBinding> boneBindings;
};

// A rigid mesh has no per-vertex bone members: it follows its first binding.
bool IsMeshRigid(const SMesh &mesh);

//////////////////////////////////////////////////////////////////////////////
// Models

struct SModel
{
	nstl::string name;
	int32_t skeleton = -1; // index into SFileInfo::skeletons, -1 none
	STransform initialPlacement;
	nstl::vector<int32_t> meshBindings; // indices into SFileInfo::meshes
};

//////////////////////////////////////////////////////////////////////////////
// Animations

enum ECurveInterpolation : uint8_t
{
	CI_STEP = 0, // hold each key's value until the next key
	CI_LINEAR = 1, // straight between keys (orientations: along the shorter arc)
};

// Key frames of dimension floats each. times are seconds, not decreasing
// (two keys may share a time). A curve without keys has no value of its own:
// its reader takes the default (the bone's rest value, or 0 for a scalar).
struct SCurve
{
	uint8_t interpolation = CI_LINEAR;
	int32_t dimension = 0;
	nstl::vector<float> times;
	nstl::vector<float> values; // times.size() * dimension floats, key after key

	int32_t GetKeyCount() const { return static_cast<int32_t>(times.size()); }
	const float *GetKey(int32_t key) const { return values.data() + key * dimension; }
};

// The motion of one bone: position (dimension 3), orientation (dimension 4,
// quaternion x, y, z, w) and scale (dimension 3, the diagonal of the
// scale-shear). A curve without keys leaves that part at the bone's rest value.
struct STransformTrack
{
	nstl::string boneName;
	SCurve position;
	SCurve orientation;
	SCurve scale;
};

// A named value over time that is not a bone, such as "<slot>.Transparency"
// (dimension 1).
struct SVectorTrack
{
	nstl::string name;
	SCurve curve;
};

// A timed text marker, such as "action", "B_cut" or "E_cut".
struct STextKey
{
	float time = 0;
	nstl::string text;
};

struct STextTrack
{
	nstl::string name;
	nstl::vector<STextKey> keys; // in time order
};

// What one animation does to one model: its bones' tracks, its named
// values and its text markers.
struct STrackGroup
{
	nstl::string name; // the model the group was made for
	nstl::vector<STransformTrack> transformTracks;
	nstl::vector<SVectorTrack> vectorTracks;
	nstl::vector<STextTrack> textTracks;
};

// (Named apart from fileio's SAnimation, the text-marker view of a loaded
// animation file that the world reads.)
struct SFileAnimation
{
	nstl::string name;
	float duration = 0; // seconds
	float timeStep = 0; // seconds between the source's samples, 0 when not sampled
	nstl::vector<STrackGroup> trackGroups;
};

//////////////////////////////////////////////////////////////////////////////
// The whole file

struct SFileInfo
{
	nstl::vector<SSkeleton> skeletons;
	nstl::vector<SMesh> meshes;
	nstl::vector<SModel> models;
	nstl::vector<SFileAnimation> animations;
};
} // namespace NAnimation
