#pragma once
// The lighting records of a view: the ambient light (lighting, sky, sun,
// scene constants, clouds, sun flares and rain), the sun flares, and the
// animated light whose key frames lie in the "Lights" file of its record
// number.
//
// Fields named ValueNN / FlagNN / ColorNN are carried with the record under
// their chunk numbers; the comments name what the view does with them.
#include <cstdint>

#include "fileio/resource_db.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "misc/vectors.h"
#include "scene/records/surface_records.h"

namespace NDb
{
struct SParticleInstance;

struct SAnimLight : public CResource
{
	DB_RECORD_METHODS(SAnimLight, 0x1206A301);

public:
	nstl::string Text;

	// Chunk 2.
	int Serialize(IBinSaver &saver) override;
};

struct SSunFlares : public CResource
{
	DB_RECORD_METHODS(SSunFlares, 0xB4406170);

public:
	struct SFlare
	{
		// Position along the line from the sun through the screen centre.
		float Value1 = 0;
		CRecordRef<STexture> Texture;
		// Corner-fade flag.
		uint8_t Flag3 = 0;
		// Scale factor.
		float Value5 = 0;

		// Data chunks 1, 2 the texture, 3, 5.
		int Serialize(IBinSaver &saver);
	};
	nstl::vector<SFlare> Flares;
	// The glow texture.
	CRecordRef<STexture> Texture;

	// Chunk 1 the flares, 2 the glow texture.
	int Serialize(IBinSaver &saver) override;
};

struct SAmbientLight : public CResource
{
	DB_RECORD_METHODS(SAmbientLight, 0x12069B80);

public:
	// The set-sun colours: diffuse, ambient, back light and second diffuse
	// (the three terms are given on top of the ambient Color41).
	CVec3 Color51;
	CVec3 Color41;
	CVec3 Color46;
	CVec3 Color28;
	// 0: the four colours above are stored at four times their scale and the
	// post-load divides them.
	uint8_t ColorsFinal = 1;
	// The sun's direction, two angles in degrees.
	float SunAngleA = 0;
	float SunAngleB = 0;
	// The second (shadow) direction; SecondAngleA exactly 100 = the sun's.
	float SecondAngleA = 100.0f;
	float SecondAngleB = 100.0f;
	CRecordRef<SCubeTexture> SkyCube;
	CVec3 SunColor;
	// Scene constants 1 to 3 and the view's light colour.
	CVec3 Color36;
	float Value48 = 1000.0f;
	float Value40 = 2000.0f;
	float Value32 = 0;
	float Value27 = 0;
	float Value33 = 0;
	float Value34 = 0;
	float Value30 = 0;
	CVec3 Color39;
	CVec3 Vector35;
	uint8_t Flag45 = 1;
	CVec3 BackgroundColor;
	// Applied instead on a device without shaders or in the plain render modes.
	CRecordRef<SAmbientLight> Fallback;
	float Value49 = 0;
	float Value50 = 0;
	CVec3 Vector47;
	// The shadow range; see ShadowRange().
	float Value52 = 20.0f;
	CRecordRef<SSunFlares> SunFlares;
	CRecordRef<STexture> PostProcessTexture;
	// The moving cloud shadows: texture, scale, direction in degrees, speed.
	CRecordRef<STexture> CloudTexture;
	CVec2 CloudMotion;
	float Value66 = 0;
	float Value65 = 1.0f;
	CRecordRef<SParticleInstance> Rain;

	// The shadow range of the set-sun call: a range of 0 is taken as 20.
	float ShadowRange() const { return Value52 == 0 ? 20.0f : Value52; }

	// Chunks 27 to 52 ascending, then 55, 56, 57, 58, 63, 64, 65, 66, 67;
	// absent chunks keep the defaults above.
	int Serialize(IBinSaver &saver) override;
	// Scales colours stored at four times their scale back (ColorsFinal 0).
	void PostLoad() override;
};
} // namespace NDb

// The effect records these name.
#include "scene/records/effect_records.h"
