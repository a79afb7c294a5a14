#pragma once
// The animation records of models and figures: one skeletal animation (its
// record number names its animation file) and how it plays, the named
// animations of a figure, and the models and animation sets of a creature or
// a hero, and the sound record an animation plays.
#include <cstdint>

#include "fileio/resource_db.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "scene/records/sound_record.h"

namespace NDb
{
struct SEffect;
struct SModel;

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
} // namespace NDb

// The model and effect records these name.
#include "scene/records/effect_records.h"
#include "scene/records/model_records.h"
