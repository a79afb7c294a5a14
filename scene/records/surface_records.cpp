/*
 * Saves and loads the texture, cube texture, material, spot and font records, and describes their
 * chunks to the record source. Textures are the base: cube textures, materials and fonts refer to
 * them, and a spot refers to a material. Each Serialize works in both directions and has to use
 * the ids and types its field table gives. Some fields keep their constructed value when their
 * chunk is absent, while those passed to a plain Add do not.
 */
#include "scene/records/surface_records.h"

#include "fileio/record_source.h"
#include "misc/class_registry.h"
#include "scene/records/record_field_helpers.h"

REGISTER_CLASS(NDb::STexture::typeID, NDb::STexture)
REGISTER_CLASS(NDb::SCubeTexture::typeID, NDb::SCubeTexture)
REGISTER_CLASS(NDb::SMaterial::typeID, NDb::SMaterial)
REGISTER_CLASS(NDb::SSpot::typeID, NDb::SSpot)
REGISTER_CLASS(NDb::SFont::typeID, NDb::SFont)
DEFINE_REGISTRATION_UNIT(SurfaceRecords)

namespace NDb
{
namespace
{
// Int is used for the two fields that hold a mode or type, UInt for flags, plain values and the
// packed colour.
constexpr SFieldInfo TEXTURE_FIELDS[] = {
	{14, "AddressMode", EFieldKind::Int},
	{15, "Flag15", EFieldKind::UInt},
	{16, "FileName", EFieldKind::String},
	{17, "TextureType", EFieldKind::Int},
	{18, "Value18", EFieldKind::UInt},
	{19, "Value19", EFieldKind::UInt},
	{20, "ReadAtOnce", EFieldKind::UInt},
	{21, "Value21", EFieldKind::UInt},
	{22, "Value22", EFieldKind::UInt},
	{23, "Value23", EFieldKind::UInt},
	{24, "Flag24", EFieldKind::UInt},
	{25, "Value25", EFieldKind::UInt},
	{26, "PackedColor", EFieldKind::UInt},
};
// The names count from 0 but the ids from 7, so Face0 is chunk 7 and Face5 is chunk 12. Serialize
// computes the same ids in a loop.
constexpr SFieldInfo CUBE_TEXTURE_FIELDS[] = {
	{7, "Face0", EFieldKind::RecordRef, {}, &IsRecordOf<STexture>},
	{8, "Face1", EFieldKind::RecordRef, {}, &IsRecordOf<STexture>},
	{9, "Face2", EFieldKind::RecordRef, {}, &IsRecordOf<STexture>},
	{10, "Face3", EFieldKind::RecordRef, {}, &IsRecordOf<STexture>},
	{11, "Face4", EFieldKind::RecordRef, {}, &IsRecordOf<STexture>},
	{12, "Face5", EFieldKind::RecordRef, {}, &IsRecordOf<STexture>},
};
// Ids 17, 23 and 28 are used neither here nor in Serialize. All five textures are optional
// references to the same record type, so only the id tells them apart.
constexpr SFieldInfo MATERIAL_FIELDS[] = {
	{14, "Vector14", EFieldKind::Floats},
	{15, "Texture15", EFieldKind::RecordRef, {}, &IsRecordOf<STexture>},
	{16, "Vector16", EFieldKind::Floats},
	{18, "Value18", EFieldKind::UInt},
	{19, "Texture19", EFieldKind::RecordRef, {}, &IsRecordOf<STexture>},
	{20, "Texture20", EFieldKind::RecordRef, {}, &IsRecordOf<STexture>},
	{21, "MainTexture", EFieldKind::RecordRef, {}, &IsRecordOf<STexture>},
	{22, "Value22", EFieldKind::UInt},
	{24, "Value24", EFieldKind::UInt},
	{25, "Flag25", EFieldKind::UInt},
	{26, "SpecularPower", EFieldKind::Float},
	{27, "Value27", EFieldKind::UInt},
	{29, "Texture29", EFieldKind::RecordRef, {}, &IsRecordOf<STexture>},
	{30, "AlphaScale", EFieldKind::Float},
	{31, "Flag31", EFieldKind::UInt},
	{32, "Value32", EFieldKind::Int},
	{33, "Flag33", EFieldKind::UInt},
	{34, "MaterialKind", EFieldKind::Int},
	{35, "BlendMode", EFieldKind::Int},
};
constexpr SFieldInfo SPOT_FIELDS[] = {{2, "Material", EFieldKind::RecordRef, {}, &IsRecordOf<SMaterial>}};
constexpr SFieldInfo FONT_FIELDS[] = {
	{10, "Value10", EFieldKind::Int},
	{11, "Name", EFieldKind::String},
	{12, "Flag12", EFieldKind::UInt},
	{13, "Flag13", EFieldKind::UInt},
	{14, "Value14", EFieldKind::Int},
	{15, "Texture", EFieldKind::RecordRef, {}, &IsRecordOf<STexture>},
	{16, "Value16", EFieldKind::Int},
	{17, "FaceName", EFieldKind::String},
	{18, "Value18", EFieldKind::Int},
};
} // namespace

REGISTER_RECORD_SOURCE(STexture, "STexture", TEXTURE_FIELDS)
REGISTER_RECORD_SOURCE(SCubeTexture, "SCubeTexture", CUBE_TEXTURE_FIELDS)
REGISTER_RECORD_SOURCE(SMaterial, "SMaterial", MATERIAL_FIELDS)
REGISTER_RECORD_SOURCE(SSpot, "SSpot", SPOT_FIELDS)
REGISTER_RECORD_SOURCE(SFont, "SFont", FONT_FIELDS)

int STexture::Serialize(IBinSaver &saver)
{
	saver.Add(14, &AddressMode);
	saver.Add(15, &Flag15);
	saver.AddString(16, &FileName);
	saver.Add(17, &TextureType);
	saver.Add(18, &Value18);
	saver.Add(19, &Value19);
	saver.Add(20, &ReadAtOnce);
	saver.Add(21, &Value21);
	saver.Add(22, &Value22);
	saver.Add(23, &Value23);
	saver.Add(24, &Flag24);
	saver.Add(25, &Value25);
	saver.Add(26, &PackedColor);
	return 0;
}

int SCubeTexture::Serialize(IBinSaver &saver)
{
	// The id is 7 plus the face index: face 2 goes to chunk 9. The table has entries for faces 0
	// to 5 only, so a change of FACE_COUNT needs a change there too. The cast is there because the
	// sum is an int and chunk ids are one byte.
	for (int face = 0; face < FACE_COUNT; ++face)
		saver.AddRecordRef(static_cast<uint8_t>(7 + face), &Faces[face]);
	return 0;
}

int SMaterial::Serialize(IBinSaver &saver)
{
	saver.Add(14, &Vector14);
	saver.AddRecordRef(15, &Texture15);
	saver.Add(16, &Vector16);
	saver.Add(18, &Value18);
	saver.AddRecordRef(19, &Texture19);
	saver.AddRecordRef(20, &Texture20);
	saver.AddRecordRef(21, &MainTexture);
	saver.Add(22, &Value22);
	saver.Add(24, &Value24);
	// Keeps the constructed flag when a record has no chunk 25; the flags 31 and 33 have no such
	// protection.
	AddKeepingDefault(saver, 25, &Flag25);
	saver.Add(26, &SpecularPower);
	saver.Add(27, &Value27);
	saver.AddRecordRef(29, &Texture29);
	// An absent chunk must not read as 0, since a zero scale would wipe out the alpha it
	// multiplies.
	AddKeepingDefault(saver, 30, &AlphaScale);
	saver.Add(31, &Flag31);
	saver.Add(32, &Value32);
	saver.Add(33, &Flag33);
	saver.Add(34, &MaterialKind);
	saver.Add(35, &BlendMode);
	return 0;
}

int SSpot::Serialize(IBinSaver &saver)
{
	saver.AddRecordRef(2, &Material);
	return 0;
}

int SFont::Serialize(IBinSaver &saver)
{
	// Value10, Flag13, Value16 and FaceName keep their constructed values if their chunks are
	// absent; the other fields of a font do not.
	AddKeepingDefault(saver, 10, &Value10);
	saver.AddString(11, &Name);
	saver.Add(12, &Flag12);
	AddKeepingDefault(saver, 13, &Flag13);
	saver.Add(14, &Value14);
	saver.AddRecordRef(15, &Texture);
	AddKeepingDefault(saver, 16, &Value16);
	// The same test as in AddKeepingDefault, written out because that helper calls Add and a
	// string has to go through AddString. Writing always stores the name, even when it is empty.
	if (!saver.IsReading() || saver.CountChunks(17) != 0)
		saver.AddString(17, &FaceName);
	saver.Add(18, &Value18);
	return 0;
}
} // namespace NDb
