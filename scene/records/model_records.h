#pragma once
// The records of a 3D model: the model (a geometry, an optional skeleton, the
// materials of its parts and its animations), the geometry (the parts of one
// mesh file, the file "Geometries" of its record number), the skeleton (the
// file "Skeletons" of its record number) and the collision shape a geometry
// uses.
#include <cstdint>

#include "fileio/resource_db.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "misc/vectors.h"
#include "scene/records/surface_records.h"

namespace NDb
{
struct SBasicSkelAnim;

// The collision and picking shape of a geometry (read by the AI map).
struct SAIGeometry : public CResource
{
	DB_RECORD_METHODS(SAIGeometry, 0x1007EC80);

public:
	int32_t Value10 = 0;
	int32_t Value7 = 0;
	CVec3 Vector9;
	CVec3 Vector8;

	// Chunks 7, 8, 9, 10.
	int Serialize(IBinSaver &saver) override;
};

struct SGeometry : public CResource
{
	DB_RECORD_METHODS(SGeometry, 0x12069B85);

public:
	// Extent of the mesh along x, y and z, and the centre of its bound.
	CVec3 Size;
	CVec3 Center;
	CRecordRef<SAIGeometry> AIGeometry;
	int32_t PartCount = 0;
	// Pieces of each part; empty: every part is one piece.
	nstl::vector<int32_t> PiecesPerPart;
	nstl::vector<nstl::string> PartNames;
	// Per part: non-zero = drawn skinned; parts beyond the list take the caller's default.
	nstl::vector<int32_t> SkinnedParts;
	// Per part: the part entry's second flag.
	nstl::vector<int32_t> Values19;

	// Chunks 6, 7, 8, 9, 10, 11, 13, 19.
	int Serialize(IBinSaver &saver) override;
};

struct SSkeleton : public CResource
{
	DB_RECORD_METHODS(SSkeleton, 0x12069B8A);

public:
	// The animations made for this skeleton.
	nstl::vector<CRecordRef<SBasicSkelAnim>> Animations;

	// Chunk 2.
	int Serialize(IBinSaver &saver) override;
};

struct SModel : public CResource
{
	DB_RECORD_METHODS(SModel, 0x12069B88);

public:
	// The materials of the mesh's parts (or pieces), in part order.
	nstl::vector<CRecordRef<SMaterial>> Materials;
	CRecordRef<SGeometry> Geometry;
	// The skeleton that skins the mesh, if any.
	CRecordRef<SSkeleton> Skeleton;
	nstl::vector<CRecordRef<SBasicSkelAnim>> Animations;
	float ModelScale = 1.0f;

	// Chunks 5, 6, 7, 8, 10 (without 10 the scale stays 1).
	int Serialize(IBinSaver &saver) override;
};
} // namespace NDb

// The animation records these name.
#include "scene/records/animation_records.h"
