// The ambient of a game view from an ambient light record: the sun, the
// scene constants, the sky cube of the view's materials, the moving clouds,
// the sun flares and the rain.
#include <cmath>

#include "gfx/gfx_device.h"
#include "scene/records/effect_records.h"
#include "scene/records/light_records.h"
#include "scene/sky/cloud_mover.h"
#include "scene/textures/file_cube_texture.h"
#include "scene/textures/file_texture.h"
#include "scene/view/game_view.h"

namespace NGScene
{
namespace
{
constexpr double DEGREES = 3.14159265358979323846 / 180.0;

// (sin a cos b, sin a sin b, -cos a) of two angles in degrees.
CVec3 DirectionFromAngles(float a, float b)
{
	const double ra = double(a) * DEGREES, rb = double(b) * DEGREES;
	return CVec3(float(std::sin(ra) * std::cos(rb)), float(std::sin(ra) * std::sin(rb)), float(-std::cos(ra)));
}

CFileTexture *FlareTexture(const NDb::STexture *texture) { return texture ? GetTextureLoader(STextureKey{texture->GetRecordNumber(), 0}) : nullptr; }
} // namespace

void CGameView::SetAmbientLight(const NDb::SAmbientLight *record, CFuncBase<uint32_t> *time) { ApplyAmbientLight(record, false, time); }

void CGameView::ApplyAmbientLight(const NDb::SAmbientLight *record, bool fallbackApplication, CFuncBase<uint32_t> *time)
{
	ambient = const_cast<NDb::SAmbientLight *>(record);
	timeNode = time;
	CSkyAdapter *sky = materials.GetSkyAdapter();
	if (!record)
	{
		const CVec3 direction(0.707f, 0, -0.707f);
		scene->SetSunAndAmbient(new CCVec3(CVec3(0.25f, 0.25f, 0.25f)), new CCVec3(CVec3(1, 1, 1)), direction, direction, 20.0f, 1.0f,
			new CCVec3(CVec3(0.25f, 0.25f, 0.25f)), new CCVec3(CVec3(0, 0, 0)), new CCVec3(CVec3(0, 0, 0)), nullptr, nullptr);
		if (sky)
			sky->SetSource(nullptr);
		return;
	}
	backgroundColour = record->BackgroundColor;
	postProcessTexture = record->PostProcessTexture ? GetTextureLoader(STextureKey{record->PostProcessTexture->GetRecordNumber(), 0}) : nullptr;
	// Devices without shaders, and the overdraw and lightmap displays, take
	// the record's fallback (not the fallback's own).
	const bool plain = NGfx::IsFixedFunctionOnly() || renderMode == RENDER_MODE_OVERDRAW || renderMode == RENDER_MODE_LIGHTMAPS;
	if (plain && record->Fallback && !fallbackApplication)
	{
		ApplyAmbientLight(record->Fallback.GetPtr(), true, time);
		ambient = const_cast<NDb::SAmbientLight *>(record);
		return;
	}
	const CVec3 direction = DirectionFromAngles(record->SunAngleA, record->SunAngleB);
	const CVec3 shadowDirection = record->SecondAngleA == 100.0f ? direction : DirectionFromAngles(record->SecondAngleA, record->SecondAngleB);

	// Clouds: the cloud texture (wrapped by its address mode) slid by a cloud mover over the time.
	CObj<CFileTexture> cloud = record->CloudTexture ? GetTextureLoader(record->CloudTexture.GetPtr()) : nullptr;
	CObj<CCloudMover> mover = (cloud && time) ? new CCloudMover(time, record->CloudMotion, record->Value66, record->Value65) : nullptr;

	// The record's back light and second diffuse are given on top of its ambient.
	const CVec3 &ambientColour = record->Color41;
	scene->SetSunAndAmbient(new CCVec3(record->Color51 - ambientColour), new CCVec3(record->SunColor), direction, shadowDirection,
		record->ShadowRange(), record->Value50, new CCVec3(ambientColour), new CCVec3(record->Color46 - ambientColour),
		new CCVec3(record->Color28 - ambientColour), cloud, mover);

	sceneConstants[0] = record->Value40;
	sceneConstants[1] = record->Color36.x;
	sceneConstants[2] = record->Color36.y;
	sceneConstants[3] = record->Color36.z;
	sceneConstants[4] = record->Value32 + distanceOffset;
	sceneConstants[5] = record->Value27;
	sceneConstants[6] = record->Color39.x;
	sceneConstants[7] = record->Color39.y;
	sceneConstants[8] = record->Color39.z;
	sceneConstants[9] = 10.0f;
	sceneConstants[10] = record->Value33;
	sceneConstants[11] = record->Value34;
	sceneConstants[12] = record->Value30;
	sceneConstants[13] = 0;
	sceneConstants[14] = record->Value48;
	sceneConstants[15] = record->Value49 + distanceOffset;
	lightColour = record->Color36;

	// The sky cube of the view's materials.
	if (sky)
		sky->SetSource(record->SkyCube ? GetCubeTextureLoader(record->SkyCube->GetRecordNumber()) : nullptr);

	// Sun flares, in record order, with the glow at the sun.
	if (const NDb::SSunFlares *flaresRecord = record->SunFlares.GetPtr())
	{
		CObj<CSunFlares> flares = new CSunFlares;
		flares->Reserve(static_cast<int>(flaresRecord->Flares.size()));
		for (const auto &flare : flaresRecord->Flares)
			flares->AddFlare(flare.Flag3, flare.Value5, flare.Value1, FlareTexture(flare.Texture.GetPtr()));
		flares->SetGlowTexture(FlareTexture(flaresRecord->Texture.GetPtr()));
		scene->SetSunFlares(flares, time);
	}
	else
		scene->SetSunFlares(nullptr, nullptr);

	// Rain, drawn at every detail level.
	rain = nullptr;
	if (record->Rain && time)
	{
		SCreateInfo info;
		info.detail = -100;
		rain = CreateRain(record->Rain.GetPtr(), time, nullptr, info);
	}
}
} // namespace NGScene
