#pragma once
// The database records of surfaces: a texture (one DDS file and how to load
// it), a cube texture (six texture records as its faces), a material (the
// textures and values a surface is drawn with), a spot (a material drawn as
// a spot) and a font (its glyph texture and its name).
//
// Fields named ValueNN / FlagNN are carried with the record under their chunk
// numbers; only the readers named next to a field give it a meaning.
#include <cstdint>

#include "fileio/resource_db.h"
#include "misc/nstl/string.h"
#include "misc/vectors.h"

namespace NDb
{
struct STexture : public CResource
{
	DB_RECORD_METHODS(STexture, 0x12069B8E);

public:
	// The DDS file, opened by exactly this name.
	nstl::string FileName;
	// 1: placed in the first shared texture page and kept at full mip detail.
	int32_t TextureType = 0;
	// 1: wrap (repeat) addressing; any other value clamps.
	int32_t AddressMode = 0;
	uint32_t Value19 = 0;
	uint32_t Value18 = 0;
	uint32_t Value22 = 0;
	uint32_t Value23 = 0;
	uint32_t Value25 = 0;
	uint32_t Value21 = 0;
	// ARGB colour standing for the texture: the colour of a material whose
	// main texture this is, and the one-texel stand-in of the texture.
	uint32_t PackedColor = 0;
	// Read the file at once when the texture is asked for.
	uint8_t ReadAtOnce = 0;
	uint8_t Flag24 = 0;
	uint8_t Flag15 = 0;

	// Chunks 14 address mode, 15, 16 file name, 17 type, 18, 19, 20 read at
	// once, 21, 22, 23, 24, 25, 26 packed colour.
	int Serialize(IBinSaver &saver) override;
};

struct SCubeTexture : public CResource
{
	DB_RECORD_METHODS(SCubeTexture, 0x12069B82);

public:
	static constexpr int FACE_COUNT = 6;
	// Faces 0 to 5 in the graphics device's order (+X, +Y, +Z, -X, -Y, -Z).
	CRecordRef<STexture> Faces[FACE_COUNT];

	// Chunks 7 to 12: faces 0 to 5.
	int Serialize(IBinSaver &saver) override;
};

struct SMaterial : public CResource
{
	DB_RECORD_METHODS(SMaterial, 0x12069B87);

public:
	// Texture 1 of the material; its PackedColor becomes the material's colour.
	CRecordRef<STexture> MainTexture;
	CRecordRef<STexture> Texture15;
	float SpecularPower = 0;
	CVec3 Vector16;
	CRecordRef<STexture> Texture19;
	uint32_t Value24 = 0;
	uint32_t Value22 = 0;
	CRecordRef<STexture> Texture20;
	uint8_t Flag25 = 1;
	uint32_t Value18 = 0;
	// The material's second colour.
	CVec3 Vector14;
	uint32_t Value27 = 0;
	CRecordRef<STexture> Texture29;
	float AlphaScale = 5.0f;
	uint8_t Flag31 = 0;
	// 1 sets the material's byte G; other values leave it.
	int32_t Value32 = 0;
	uint8_t Flag33 = 0;
	// 1 to 6 select the material kind; anything else is the generic kind 0.
	int32_t MaterialKind = 0;
	// 1 to 4 select a blend; anything else blends nothing.
	int32_t BlendMode = 0;

	// Chunks 14, 15, 16, 18, 19, 20, 21, 22, 24, 25, 26, 27, 29, 30, 31, 32,
	// 33, 34, 35 (absent 25 and 30 keep their defaults 1 and 5.0).
	int Serialize(IBinSaver &saver) override;
};

struct SSpot : public CResource
{
	DB_RECORD_METHODS(SSpot, 0x12069B8B);

public:
	CRecordRef<SMaterial> Material;

	// Chunk 2 the material.
	int Serialize(IBinSaver &saver) override;
};

struct SFont : public CResource
{
	DB_RECORD_METHODS(SFont, 0x12069B84);

public:
	// The glyph texture.
	CRecordRef<STexture> Texture;
	int32_t Value10 = 20;
	int32_t Value16 = 400;
	uint8_t Flag12 = 0;
	uint8_t Flag13 = 1;
	int32_t Value18 = 0;
	int32_t Value14 = 0;
	// The type face the font was made from.
	nstl::string FaceName = "Times New Roman";
	// The name by which the 2D scene finds the font.
	nstl::string Name;

	// Chunks 10 to 18 (absent chunks keep the defaults above).
	int Serialize(IBinSaver &saver) override;
};
} // namespace NDb
