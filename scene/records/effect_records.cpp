/*
 * Maps the records of a compound effect to numbered chunks, in both directions, and gives the same
 * chunks names and kinds for the record source. Every record is therefore described twice, by a
 * field table and by a Serialize method, and a change to an id or a type must be made in both. One
 * Serialize serves reading and writing, with the saver deciding the direction. An effect holds
 * only references to its instances, which are records of their own and in turn refer to models,
 * animations, lights or particle systems. Serialize returns 0 in every case, so the result tells a
 * caller nothing.
 */
#include "scene/records/effect_records.h"

#include "fileio/record_source.h"
#include "misc/class_registry.h"
#include "scene/records/record_field_helpers.h"

// Ties each typeID to its class. The unit name defined below these lines is the one
// scene_record_units.cpp links, which keeps this object file, and so the registrations, in the
// program.
REGISTER_CLASS(NDb::SParticle::typeID, NDb::SParticle)
REGISTER_CLASS(NDb::SLightInstance::typeID, NDb::SLightInstance)
REGISTER_CLASS(NDb::SModelInstance::typeID, NDb::SModelInstance)
REGISTER_CLASS(NDb::SParticleInstance::typeID, NDb::SParticleInstance)
REGISTER_CLASS(NDb::SEffect::typeID, NDb::SEffect)
DEFINE_REGISTRATION_UNIT(EffectRecords)

namespace NDb
{
namespace
{
// Value3 is one entry because both numbers share chunk 3; two entries would claim the same id.
constexpr SFieldInfo PARTICLE_FIELDS[] = {
	// Value3A and Value3B as one value of two numbers.
	{3, "Value3", EFieldKind::Floats},
	// Centre, radius, half sizes: "cx cy cz r hx hy hz".
	{4, "Bound", EFieldKind::Floats},
	{5, "Flag5", EFieldKind::UInt},
};
// The empty braces fill the nested-field slot, which only vectors and structs use, so that the
// record type check can follow it.
constexpr SFieldInfo LIGHT_INSTANCE_FIELDS[] = {
	{10, "Speed", EFieldKind::Float},
	{11, "Scale", EFieldKind::Float},
	{12, "LoopCount", EFieldKind::Int},
	{13, "AnimLight", EFieldKind::RecordRef, {}, &IsRecordOf<SAnimLight>},
	{14, "Position", EFieldKind::Floats},
	{15, "Rotation", EFieldKind::Floats},
	{16, "LoopPeriod", EFieldKind::Float},
	{17, "Bone", EFieldKind::Int},
	{18, "Delay", EFieldKind::Float},
};
// UInt does not tell the width: it stands for the four-byte Value2 here and for the one-byte Flag7
// of an effect.
constexpr SFieldInfo MODEL_INSTANCE_FIELDS[] = {
	{1, "Scale", EFieldKind::Float},
	{2, "Value2", EFieldKind::UInt},
	{3, "Animation", EFieldKind::RecordRef, {}, &IsRecordOf<SBasicSkelAnim>},
	{4, "Position", EFieldKind::Floats},
	{5, "Rotation", EFieldKind::Floats},
	{6, "Model", EFieldKind::RecordRef, {}, &IsRecordOf<SModel>},
	{7, "Bone", EFieldKind::Int},
	{10, "Value10", EFieldKind::UInt},
	{11, "Delay", EFieldKind::Float},
};
// The element of a vector is described as a field list of its own, whose single entry has id 1.
// That id belongs to the element and does not clash with the ids of the record around it.
constexpr SFieldInfo TEXTURE_ITEM[] = {{1, "Texture", EFieldKind::RecordRef, {}, &IsRecordOf<STexture>}};
constexpr SFieldInfo PARTICLE_INSTANCE_FIELDS[] = {
	{17, "Flag17", EFieldKind::UInt},
	{18, "Rotation", EFieldKind::Floats},
	{19, "Textures", EFieldKind::Vector, TEXTURE_ITEM},
	{20, "Value20", EFieldKind::Int},
	{21, "Scale", EFieldKind::Float},
	{22, "Delay", EFieldKind::Float},
	{23, "Flag23", EFieldKind::UInt},
	{24, "RepeatCount", EFieldKind::Int},
	{25, "Speed", EFieldKind::Float},
	{26, "Value26", EFieldKind::Int},
	{27, "Anchor", EFieldKind::Floats},
	{28, "Period", EFieldKind::Float},
	{29, "Particle", EFieldKind::RecordRef, {}, &IsRecordOf<SParticle>},
	{30, "Bone", EFieldKind::Int},
	{31, "Flag31", EFieldKind::UInt},
	{32, "Position", EFieldKind::Floats},
};
constexpr SFieldInfo LIGHT_INSTANCE_ITEM[] = {{1, "Instance", EFieldKind::RecordRef, {}, &IsRecordOf<SLightInstance>}};
constexpr SFieldInfo PARTICLE_INSTANCE_ITEM[] = {{1, "Instance", EFieldKind::RecordRef, {}, &IsRecordOf<SParticleInstance>}};
constexpr SFieldInfo MODEL_INSTANCE_ITEM[] = {{1, "Instance", EFieldKind::RecordRef, {}, &IsRecordOf<SModelInstance>}};
constexpr SFieldInfo EFFECT_FIELDS[] = {
	{3, "LightInstances", EFieldKind::Vector, LIGHT_INSTANCE_ITEM},
	{4, "ParticleInstances", EFieldKind::Vector, PARTICLE_INSTANCE_ITEM},
	{5, "ModelInstances", EFieldKind::Vector, MODEL_INSTANCE_ITEM},
	{7, "Flag7", EFieldKind::UInt},
	{8, "Value8", EFieldKind::Float},
};

// Chunk 3 of a particle record: two 4-byte values in one data chunk.
struct SParticleValue3
{
	float a;
	uint32_t b;
};
// The struct is stored as one block, so padding or a wider member would change the size of chunk 3
// and no longer fit existing data.
static_assert(sizeof(SParticleValue3) == 8);
} // namespace

REGISTER_RECORD_SOURCE(SParticle, "SParticle", PARTICLE_FIELDS)
REGISTER_RECORD_SOURCE(SLightInstance, "SLightInstance", LIGHT_INSTANCE_FIELDS)
REGISTER_RECORD_SOURCE(SModelInstance, "SModelInstance", MODEL_INSTANCE_FIELDS)
REGISTER_RECORD_SOURCE(SParticleInstance, "SParticleInstance", PARTICLE_INSTANCE_FIELDS)
REGISTER_RECORD_SOURCE(SEffect, "SEffect", EFFECT_FIELDS)

int SParticle::Serialize(IBinSaver &saver)
{
	// Filled from the members first, so that writing stores their current values.
	SParticleValue3 value3{Value3A, Value3B};
	saver.Add(3, &value3);
	// Needed for reading, where the saver has filled only the local copy; when writing, this puts
	// the same values back.
	Value3A = value3.a;
	Value3B = value3.b;
	saver.Add(4, &Bound);
	saver.Add(5, &Flag5);
	return 0;
}

int SLightInstance::Serialize(IBinSaver &saver)
{
	saver.Add(10, &Speed);
	saver.Add(11, &Scale);
	saver.Add(12, &LoopCount);
	saver.AddRecordRef(13, &AnimLight);
	saver.Add(14, &Position);
	// A plain Add would turn an absent rotation into four zeros, which is not a rotation; this
	// keeps the one the record was constructed with.
	AddKeepingDefault(saver, 15, &Rotation);
	saver.Add(16, &LoopPeriod);
	saver.Add(17, &Bone);
	saver.Add(18, &Delay);
	return 0;
}

int SModelInstance::Serialize(IBinSaver &saver)
{
	AddKeepingDefault(saver, 1, &Scale);
	saver.Add(2, &Value2);
	saver.AddRecordRef(3, &Animation);
	saver.Add(4, &Position);
	AddKeepingDefault(saver, 5, &Rotation);
	saver.AddRecordRef(6, &Model);
	saver.Add(7, &Bone);
	saver.Add(10, &Value10);
	saver.Add(11, &Delay);
	return 0;
}

int SParticleInstance::Serialize(IBinSaver &saver)
{
	saver.Add(17, &Flag17);
	AddKeepingDefault(saver, 18, &Rotation);
	saver.AddVector(19, &Textures);
	saver.Add(20, &Value20);
	saver.Add(21, &Scale);
	saver.Add(22, &Delay);
	saver.Add(23, &Flag23);
	saver.Add(24, &RepeatCount);
	saver.Add(25, &Speed);
	saver.Add(26, &Value26);
	saver.Add(27, &Anchor);
	saver.Add(28, &Period);
	saver.AddRecordRef(29, &Particle);
	saver.Add(30, &Bone);
	saver.Add(31, &Flag31);
	saver.Add(32, &Position);
	return 0;
}

int SEffect::Serialize(IBinSaver &saver)
{
	// The order here follows the chunk ids, not the order in which an effect is made.
	saver.AddVector(3, &LightInstances);
	saver.AddVector(4, &ParticleInstances);
	saver.AddVector(5, &ModelInstances);
	saver.Add(7, &Flag7);
	AddKeepingDefault(saver, 8, &Value8);
	return 0;
}
} // namespace NDb
