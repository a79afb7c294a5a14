/*
 * Stores and loads the lighting records and names their chunks for the record source. As the
 * tables and the Serialize methods list the same ids separately, they have to be changed together.
 * Loading an ambient light takes two steps: Serialize fills the fields, then PostLoad may rescale
 * four of the colours, depending on a flag that Serialize has just read. Sun flares nest a plain
 * struct inside their record, while textures, particle instances and the fallback light are
 * reached through references.
 */
#include "scene/records/light_records.h"

#include "fileio/record_source.h"
#include "misc/class_registry.h"
#include "scene/records/record_field_helpers.h"

REGISTER_CLASS(NDb::SAnimLight::typeID, NDb::SAnimLight)
REGISTER_CLASS(NDb::SSunFlares::typeID, NDb::SSunFlares)
REGISTER_CLASS(NDb::SAmbientLight::typeID, NDb::SAmbientLight)
DEFINE_REGISTRATION_UNIT(LightRecords)

namespace NDb
{
namespace
{
constexpr SFieldInfo ANIM_LIGHT_FIELDS[] = {{2, "Text", EFieldKind::String}};
constexpr SFieldInfo FLARE_FIELDS[] = {
	{1, "Value1", EFieldKind::Float},
	{2, "Texture", EFieldKind::RecordRef, {}, &IsRecordOf<STexture>},
	{3, "Flag3", EFieldKind::UInt},
	{5, "Value5", EFieldKind::Float},
};
// A flare is stored inside the sun flares record, not as a record of its own, hence a Struct entry
// with nested fields and no class registration for it.
constexpr SFieldInfo FLARE_ITEM[] = {{1, "Flare", EFieldKind::Struct, FLARE_FIELDS}};
constexpr SFieldInfo SUN_FLARES_FIELDS[] = {
	{1, "Flares", EFieldKind::Vector, FLARE_ITEM},
	{2, "Texture", EFieldKind::RecordRef, {}, &IsRecordOf<STexture>},
};
// Fallback refers to the same record type, so one ambient light can name another. Ids 53, 54 and
// 59 to 62 are not used by either the table or Serialize.
constexpr SFieldInfo AMBIENT_LIGHT_FIELDS[] = {
	{27, "Value27", EFieldKind::Float},
	{28, "Color28", EFieldKind::Floats},
	{29, "Fallback", EFieldKind::RecordRef, {}, &IsRecordOf<SAmbientLight>},
	{30, "Value30", EFieldKind::Float},
	{31, "SkyCube", EFieldKind::RecordRef, {}, &IsRecordOf<SCubeTexture>},
	{32, "Value32", EFieldKind::Float},
	{33, "Value33", EFieldKind::Float},
	{34, "Value34", EFieldKind::Float},
	{35, "Vector35", EFieldKind::Floats},
	{36, "Color36", EFieldKind::Floats},
	{37, "SunAngleA", EFieldKind::Float},
	{38, "SunColor", EFieldKind::Floats},
	{39, "Color39", EFieldKind::Floats},
	{40, "Value40", EFieldKind::Float},
	{41, "Color41", EFieldKind::Floats},
	{42, "SunAngleB", EFieldKind::Float},
	{43, "BackgroundColor", EFieldKind::Floats},
	{44, "ColorsFinal", EFieldKind::UInt},
	{45, "Flag45", EFieldKind::UInt},
	{46, "Color46", EFieldKind::Floats},
	{47, "Vector47", EFieldKind::Floats},
	{48, "Value48", EFieldKind::Float},
	{49, "Value49", EFieldKind::Float},
	{50, "Value50", EFieldKind::Float},
	{51, "Color51", EFieldKind::Floats},
	{52, "Value52", EFieldKind::Float},
	{55, "SunFlares", EFieldKind::RecordRef, {}, &IsRecordOf<SSunFlares>},
	{56, "SecondAngleA", EFieldKind::Float},
	{57, "SecondAngleB", EFieldKind::Float},
	{58, "PostProcessTexture", EFieldKind::RecordRef, {}, &IsRecordOf<STexture>},
	{63, "CloudTexture", EFieldKind::RecordRef, {}, &IsRecordOf<STexture>},
	{64, "CloudMotion", EFieldKind::Floats},
	{65, "Value65", EFieldKind::Float},
	{66, "Value66", EFieldKind::Float},
	{67, "Rain", EFieldKind::RecordRef, {}, &IsRecordOf<SParticleInstance>},
};
} // namespace

REGISTER_RECORD_SOURCE(SAnimLight, "SAnimLight", ANIM_LIGHT_FIELDS)
REGISTER_RECORD_SOURCE(SSunFlares, "SSunFlares", SUN_FLARES_FIELDS)
REGISTER_RECORD_SOURCE(SAmbientLight, "SAmbientLight", AMBIENT_LIGHT_FIELDS)

int SAnimLight::Serialize(IBinSaver &saver)
{
	saver.AddString(2, &Text);
	return 0;
}

// Serves one element of the Flares vector; its ids 1 and 2 are separate from the ids 1 and 2 of
// the enclosing record.
int SSunFlares::SFlare::Serialize(IBinSaver &saver)
{
	saver.Add(1, &Value1);
	saver.AddRecordRef(2, &Texture);
	saver.Add(3, &Flag3);
	saver.Add(5, &Value5);
	return 0;
}

int SSunFlares::Serialize(IBinSaver &saver)
{
	saver.AddVector(1, &Flares);
	saver.AddRecordRef(2, &Texture);
	return 0;
}

int SAmbientLight::Serialize(IBinSaver &saver)
{
	saver.Add(27, &Value27);
	saver.Add(28, &Color28);
	saver.AddRecordRef(29, &Fallback);
	saver.Add(30, &Value30);
	saver.AddRecordRef(31, &SkyCube);
	saver.Add(32, &Value32);
	saver.Add(33, &Value33);
	saver.Add(34, &Value34);
	saver.Add(35, &Vector35);
	saver.Add(36, &Color36);
	saver.Add(37, &SunAngleA);
	saver.Add(38, &SunColor);
	saver.Add(39, &Color39);
	// The fields read through AddKeepingDefault are those whose default is not zero, here 2000. A
	// new field with such a default needs the same call, or records without its chunk lose the
	// default.
	AddKeepingDefault(saver, 40, &Value40);
	saver.Add(41, &Color41);
	saver.Add(42, &SunAngleB);
	saver.Add(43, &BackgroundColor);
	// An absent chunk has to leave this at 1: read as 0, it would make PostLoad quarter colours
	// that are already at their final scale.
	AddKeepingDefault(saver, 44, &ColorsFinal);
	AddKeepingDefault(saver, 45, &Flag45);
	saver.Add(46, &Color46);
	saver.Add(47, &Vector47);
	AddKeepingDefault(saver, 48, &Value48);
	saver.Add(49, &Value49);
	saver.Add(50, &Value50);
	saver.Add(51, &Color51);
	AddKeepingDefault(saver, 52, &Value52);
	saver.AddRecordRef(55, &SunFlares);
	// The default of 100 is a marker for "use the sun's direction", so an absent chunk must not
	// become 0, which would be a real angle.
	AddKeepingDefault(saver, 56, &SecondAngleA);
	AddKeepingDefault(saver, 57, &SecondAngleB);
	saver.AddRecordRef(58, &PostProcessTexture);
	saver.AddRecordRef(63, &CloudTexture);
	saver.Add(64, &CloudMotion);
	AddKeepingDefault(saver, 65, &Value65);
	saver.Add(66, &Value66);
	saver.AddRecordRef(67, &Rain);
	return 0;
}

// Depends on ColorsFinal and the colours having been read. It leaves the flag as it is, so it must
// run once per load: a stored 2.0 becomes 0.5, and another call would make it 0.125.
void SAmbientLight::PostLoad()
{
	if (ColorsFinal != 0)
		return;
	// Only these four colours are stored scaled; SunColor, BackgroundColor and the others keep
	// their values.
	for (CVec3 *color : {&Color51, &Color41, &Color46, &Color28})
		*color = *color * 0.25f;
}
} // namespace NDb
