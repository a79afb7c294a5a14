#pragma once
// Records of the presentation and arena code that the game-data records name:
// models, animation sets, effects, sounds, characters, ambient
// lights and winds (textures and materials are the scene's,
// scene/records); the arena records (world/db_arena.h) come with them. Most
// carry only their class ids, so that typed references to them resolve (or
// read as null for a record of another class) and record sources may name
// them; their fields belong to the scene and sound code, which fills these
// classes in when it comes. Animations and animation sets already carry the fields
// the world's animated figures read: the names and the walking speed.
#include "fileio/resource_db.h"
#include "scene/records/surface_records.h"

namespace NDb
{
struct SModel : public CResource
{
	DB_RECORD_METHODS(SModel, 0x12069B88);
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
	// What a creature leaves on the arena when it dies; none for most.
	CRecordRef<SModel> corpseModel;

	// Chunk 1 the animation set, 2 the model, 4 the corpse model.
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
