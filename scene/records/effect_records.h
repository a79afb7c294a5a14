#pragma once
// The records of a compound effect: the effect itself (placed light,
// particle and model instances), each kind of instance, and the particle
// system an instance places (its description is the "Effects" file of the
// record's number).
//
// Fields named ValueNN / FlagNN are carried with the record under their chunk
// numbers; only the readers named next to a field give it a meaning.
#include <cstdint>

#include "fileio/resource_db.h"
#include "misc/matrix.h"
#include "misc/nstl/vector.h"
#include "misc/vectors.h"
#include "scene/records/surface_records.h"

namespace NDb
{
struct SAnimLight;
struct SBasicSkelAnim;
struct SModel;

struct SParticle : public CResource
{
	DB_RECORD_METHODS(SParticle, 0x12069B89);

public:
	// Non-zero: the view bounds the system by the box (0, 0, 0)-(1000, 1000, 50)
	// instead of Bound.
	float Value3A = 0;
	uint32_t Value3B = 0;
	// A record read without its bound gets the zero bound.
	SBound Bound;
	// The second byte the particle animator copies into its effect.
	uint8_t Flag5 = 0;

	// Chunks 3 (Value3A and Value3B, 8 bytes), 4 the bound, 5.
	int Serialize(IBinSaver &saver) override;
};

// A light of an effect: an animated light placed in the effect.
struct SLightInstance : public CResource
{
	DB_RECORD_METHODS(SLightInstance, 0x1206A2C1);

public:
	// An instance without an animated light makes nothing.
	CRecordRef<SAnimLight> AnimLight;
	CVec3 Position;
	CQuat Rotation;
	// Uniform scale of the placement and of the light's radius.
	float Scale = 0;
	// Play speed of the light's animation.
	float Speed = 0;
	// Start delay and loop period, in seconds; LoopCount 0 loops for ever.
	float Delay = 0;
	float LoopPeriod = 0;
	int32_t LoopCount = 0;
	// Non-zero: on a skeleton, attach to the bone "Effect<Bone>".
	int32_t Bone = 0;

	// Chunks 10 to 18.
	int Serialize(IBinSaver &saver) override;
};

// A model of an effect, played with one animation.
struct SModelInstance : public CResource
{
	DB_RECORD_METHODS(SModelInstance, 0x5014B340);

public:
	// An instance without a model or an animation makes nothing.
	CRecordRef<SModel> Model;
	CRecordRef<SBasicSkelAnim> Animation;
	CVec3 Position;
	CQuat Rotation;
	float Scale = 1.0f;
	// The animation starts this many seconds after the effect.
	float Delay = 0;
	uint32_t Value10 = 0;
	// Handed with the started animation to the skeleton animator.
	uint32_t Value2 = 0;
	// As for light instances.
	int32_t Bone = 0;

	// Chunks 1, 2, 3, 4, 5, 6, 7, 10, 11 (without 1 the scale stays 1).
	int Serialize(IBinSaver &saver) override;
};

// A particle system of an effect.
struct SParticleInstance : public CResource
{
	DB_RECORD_METHODS(SParticleInstance, 0x1206A2C0);

public:
	// 1: the particle object's kind is 2.
	int32_t Value20 = 0;
	// An instance without a particle system makes nothing.
	CRecordRef<SParticle> Particle;
	CVec3 Position;
	CQuat Rotation;
	float Scale = 0;
	// Play speed, start delay (seconds), emission period (seconds, 0: one
	// emission) and how many emissions (0: endless).
	float Speed = 0;
	float Delay = 0;
	float Period = 0;
	int32_t RepeatCount = 0;
	// Where a particle's quad sits about its position, in halves of its size.
	CVec2 Anchor;
	// The textures of the particles.
	nstl::vector<CRecordRef<STexture>> Textures;
	// The particle object's optional switch.
	uint8_t Flag23 = 0;
	// Non-zero: 4 is added to the particle object's kind.
	int32_t Value26 = 0;
	// The particle object's solid switch.
	uint8_t Flag17 = 0;
	// As for light instances.
	int32_t Bone = 0;
	// The first byte the particle animator copies into its effect.
	uint8_t Flag31 = 0;

	// Chunks 17 to 32 in ascending order.
	int Serialize(IBinSaver &saver) override;
};

// An effect is made in the order particle instances, light instances, model
// instances. A record may carry null entries (a damaged or hand-written
// source); whoever makes the effect skips them.
struct SEffect : public CResource
{
	DB_RECORD_METHODS(SEffect, 0x12069B83);

public:
	nstl::vector<CRecordRef<SParticleInstance>> ParticleInstances;
	nstl::vector<CRecordRef<SLightInstance>> LightInstances;
	nstl::vector<CRecordRef<SModelInstance>> ModelInstances;
	uint8_t Flag7 = 0;
	float Value8 = 1.0f;

	// Chunks 3 lights, 4 particles, 5 models, 7, 8 (without 8 the value stays 1).
	int Serialize(IBinSaver &saver) override;
};
} // namespace NDb

// The light, model and animation records these name.
#include "scene/records/animation_records.h"
#include "scene/records/light_records.h"
#include "scene/records/model_records.h"
