#pragma once
// Records of the presentation and arena code that the game-data records name:
// models with their geometries and skeletons, animation sets,
// effects, sounds, characters, ambient lights and winds; the arena records
// (world/db_arena.h) come with them; textures and materials are the scene's
// (scene/records). Some carry only their class ids, so that
// typed references to them resolve (or read as null for a record of another
// class) and record sources may name them; their fields belong to the scene
// and sound code, which fills these classes in when it comes.
#include "fileio/resource_db.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "misc/vectors.h"
#include "scene/records/surface_records.h"

namespace NDb
{
// Class id of the material records; a model names its materials by it.
constexpr uint32_t MATERIAL_CLASS_ID = 0x12069B87;

// A reference to a record of one class given by its class id, for classes
// defined by other code: any other class reads as null.
template <uint32_t ClassId> class CClassIdRef
{
	CPtr<CResource> pRecord;

public:
	CClassIdRef() = default;
	CClassIdRef(CResource *record) : pRecord(record) {}

	CResource *GetPtr() const { return pRecord.GetPtr(); }
	explicit operator bool() const { return pRecord.GetPtr() != nullptr; }

	void GetRecordKey(int32_t *classId, int32_t *record) const
	{
		const CResource *target = pRecord.GetPtr();
		*classId = target ? static_cast<int32_t>(target->GetTypeID()) : 0;
		*record = target ? target->GetRecordNumber() : 0;
	}
	void SetRecordKey(int32_t classId, int32_t record)
	{
		pRecord = nullptr;
		if (classId != 0 && record != 0 && static_cast<uint32_t>(classId) == ClassId)
		{
			CResource *target = GetRecordObject(ClassId, record);
			if (target && target->GetTypeID() == ClassId)
				pRecord = target;
		}
	}
	int Serialize(IBinSaver &saver)
	{
		int32_t classId = 0;
		int32_t record = 0;
		if (!saver.IsReading())
			GetRecordKey(&classId, &record);
		saver.DataChunk(1, &classId, 4, 1);
		saver.DataChunk(2, &record, 4, 1);
		if (saver.IsReading())
			SetRecordKey(classId, record);
		return 0;
	}
};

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

// The parts of one mesh file (the file "Geometries" of the record's number)
// and how they split into pieces.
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

// One skeleton file (the file "Skeletons" of the record's number) and the
// animations made for it.
struct SSkeleton : public CResource
{
	DB_RECORD_METHODS(SSkeleton, 0x12069B8A);

public:
	nstl::vector<CRecordRef<SBasicSkelAnim>> Animations;

	// Chunk 2.
	int Serialize(IBinSaver &saver) override;
};

// A 3D model: its mesh, the skeleton that skins it, the materials of its
// parts and its animations.
struct SModel : public CResource
{
	DB_RECORD_METHODS(SModel, 0x12069B88);

public:
	// The materials of the mesh's parts (or pieces), in part order.
	nstl::vector<CClassIdRef<MATERIAL_CLASS_ID>> Materials;
	CRecordRef<SGeometry> Geometry;
	CRecordRef<SSkeleton> Skeleton;
	nstl::vector<CRecordRef<SBasicSkelAnim>> Animations;
	float ModelScale = 1.0f;

	// Chunks 5, 6, 7, 8, 10.
	int Serialize(IBinSaver &saver) override;
};

struct SEffect : public CResource
{
	DB_RECORD_METHODS(SEffect, 0x12069B83);
};

struct SSound : public CResource
{
	DB_RECORD_METHODS(SSound, 0x4E118380);
};

// One skeletal animation (its record number names its animation file) and
// how it plays.
struct SBasicSkelAnim : public CResource
{
	DB_RECORD_METHODS(SBasicSkelAnim, 0x500CBB00);

public:
	// Distance the animation carries its owner per second at speed 1; 0 when
	// it does not move it.
	float moveSpeed = 0;
	// Playback speed given to the animator.
	float speed = 1.0f;
	CRecordRef<SSound> sound;
	CRecordRef<SEffect> effect;

	// Chunk 1 the (empty) base part, 3 speed, 4 move speed, 5 sound, 6 effect.
	int Serialize(IBinSaver &saver) override;
};

// The named animations of a figure ("idle00", "move", "attack", ...).
struct SAnimSet : public CResource
{
	DB_RECORD_METHODS(SAnimSet, 0x500CEC40);

public:
	struct SNamedAnimation
	{
		nstl::string name;
		CRecordRef<SBasicSkelAnim> animation;

		// Chunk 1 the name, 2 the animation.
		int Serialize(IBinSaver &saver);
	};
	nstl::vector<SNamedAnimation> animations;

	// Chunk 1 the list.
	int Serialize(IBinSaver &saver) override;
};

// Models and animation sets of a creature or a hero.
struct SCharacter : public CResource
{
	DB_RECORD_METHODS(SCharacter, 0x16122B80);

public:
	// The figure's animation set and model (a wandering band without a model
	// of its own is drawn with them).
	CRecordRef<SAnimSet> animSet;
	CRecordRef<SModel> model;
	// The second pair: the model a creature leaves on the arena when it dies
	// (none for most) and its animation set.
	CRecordRef<SAnimSet> corpseAnimSet;
	CRecordRef<SModel> corpseModel;

	// Chunk 1 the animation set, 2 the model, 3 the second animation set, 4 the second model.
	int Serialize(IBinSaver &saver) override;
};

// The lighting of a view (both floors of a map).
struct SAmbientLight : public CResource
{
	DB_RECORD_METHODS(SAmbientLight, 0x12069B80);
};

// The wind of a map's view.
struct SWind : public CResource
{
	DB_RECORD_METHODS(SWind, 0x131683C0);
};
} // namespace NDb

// The arena records, which the map records name; they build on the records above.
#include "world/records/db_arena.h"
