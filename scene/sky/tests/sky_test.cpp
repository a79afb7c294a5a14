// The cloud mover's matrix over time, the sun flares saved and loaded, and
// the flare pass's sprites, projection and fade on the cases that fix them.
#include <gtest/gtest.h>

#include <cmath>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "scene/sky/cloud_mover.h"
#include "scene/sky/cloud_shadows.h"
#include "scene/sky/sun_flare_pass.h"
#include "scene/sky/sun_flares.h"
#include "scene/textures/file_texture.h"

LINK_REGISTRATION_UNIT(SceneCloudMover)
LINK_REGISTRATION_UNIT(SceneSunFlares)

using namespace NGScene;

namespace
{
// The test's clock is the saved time node, moved from outside.
void SetTime(CCTime *clock, uint32_t time)
{
	clock->SetValue(time);
	clock->IncrementVersion();
}

template <class T> CObj<T> SaveAndLoad(CObj<T> object)
{
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &object);
	}
	stream.Seek(0);
	CObj<T> loaded;
	CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
	saver->AddObj(1, &loaded);
	return loaded;
}
} // namespace

TEST(CloudMover, OffsetsFollowTimeDirectionAndSpeed)
{
	struct SCase
	{
		uint32_t time;
		CVec2 scale;
		float direction, speed;
		float offsetU, offsetV;
	};
	const SCase cases[] = {
		{4000, CVec2(1, 1), 0, 0, 0, 0},
		{4000, CVec2(1, 1), 90, 0.5f, 0, 0},
		{5000, CVec2(1, 1), 90, 0.5f, 0, 0.5f},
		{1500, CVec2(2, 4), 0, 0.5f, 0.75f, 0},
		{3000, CVec2(1, 1), 180, 0.25f, -0.75f, 0},
		// Offsets keep the sign of the distance moved and stay inside (-1, 1).
		{7000, CVec2(1, 1), 225, 1, -std::fmod(7 * 0.70710678f, 1.0f), -std::fmod(7 * 0.70710678f, 1.0f)},
	};
	for (const SCase &c : cases)
	{
		const SHMatrix m = MakeCloudMatrix(c.time, c.scale, c.direction, c.speed);
		EXPECT_NEAR(m.m[0][2], c.offsetU, 1e-4f) << c.time << " " << c.direction;
		EXPECT_NEAR(m.m[1][2], c.offsetV, 1e-4f) << c.time << " " << c.direction;
		EXPECT_FLOAT_EQ(m.m[0][0], 1.0f / c.scale.x);
		EXPECT_FLOAT_EQ(m.m[1][1], 1.0f / c.scale.y);
		EXPECT_EQ(m.m[0][1], 0.0f);
		EXPECT_EQ(m.m[2][2], 1.0f);
		EXPECT_EQ(m.m[3][3], 1.0f);
	}
}

TEST(CloudMover, RecalculatesOncePerNewTimeAndSurvivesALoad)
{
	CObj<CCTime> clock = new CCTime;
	SetTime(clock, 5000);
	CObj<CCloudMover> mover = new CCloudMover(clock, CVec2(2, 4), 90, 0.5f);
	AdvanceFrameRing();
	const int before = mover->GetVersion();
	mover->Refresh();
	EXPECT_EQ(mover->GetVersion(), before + 1);
	EXPECT_NEAR(mover->GetValue().m[1][2], 0.5f, 1e-4f);
	EXPECT_FLOAT_EQ(mover->GetValue().m[0][0], 0.5f);
	// The same frame, or a new frame with the same time: nothing new.
	mover->Refresh();
	AdvanceFrameRing();
	mover->Refresh();
	EXPECT_EQ(mover->GetVersion(), before + 1);

	CObj<CCloudMover> loaded = SaveAndLoad(mover);
	ASSERT_TRUE(loaded);
	EXPECT_EQ(loaded->GetScale(), CVec2(2, 4));
	EXPECT_EQ(loaded->GetDirection(), 90.0f);
	EXPECT_EQ(loaded->GetSpeed(), 0.5f);
	ASSERT_TRUE(loaded->GetTime());
	AdvanceFrameRing();
	loaded->Refresh();
	EXPECT_NEAR(loaded->GetValue().m[1][2], 0.5f, 1e-4f);
}

TEST(SunFlares, SavedAndLoadedInOrderWithTheirTextures)
{
	CObj<CSunFlares> flares = new CSunFlares;
	flares->AddFlare(1, 0.5f, 1.0f, GetTextureLoader(STextureKey{4301, 0}));
	flares->AddFlare(0, 2.0f, -0.25f, GetTextureLoader(STextureKey{4302, 0}));
	flares->AddFlare(1, 0, 0.6f, nullptr);
	flares->SetGlowTexture(GetTextureLoader(STextureKey{4282, 0}));
	CObj<CSunFlares> loaded = SaveAndLoad(flares);
	ASSERT_TRUE(loaded);
	ASSERT_EQ(loaded->GetFlareCount(), 3);
	const int records[] = {4301, 4302, 0};
	for (int i = 0; i < 3; ++i)
	{
		const SSunFlare &a = flares->GetFlare(i), &b = loaded->GetFlare(i);
		EXPECT_EQ(a.cornerFade, b.cornerFade);
		EXPECT_EQ(a.scale, b.scale);
		EXPECT_EQ(a.position, b.position);
		if (records[i] == 0)
			EXPECT_FALSE(b.texture);
		else
		{
			CFileTexture *texture = dynamic_cast<CFileTexture *>(b.texture.GetPtr());
			ASSERT_TRUE(texture);
			EXPECT_EQ(texture->GetKey().record, records[i]);
		}
	}
	CFileTexture *glow = dynamic_cast<CFileTexture *>(loaded->GetGlowTexture());
	ASSERT_TRUE(glow);
	EXPECT_EQ(glow->GetKey().record, 4282);
	// A copy shares the textures.
	CObj<CSunFlares> copy = static_cast<CSunFlares *>(flares->Clone());
	EXPECT_EQ(copy->GetFlare(0).texture.GetPtr(), flares->GetFlare(0).texture.GetPtr());
}

TEST(SunFlarePass, SunProjectsOnScreenUpToItsEdge)
{
	// A view-projection that keeps x and y and puts w = -z: the sun straight
	// ahead shines along +z towards the camera looking down -z.
	SHMatrix vp = SHMatrix::Identity();
	vp.m[3][2] = -1;
	vp.m[3][3] = 0;
	struct SCase
	{
		CVec3 direction;
		bool onScreen;
		CVec2 at;
	};
	const SCase cases[] = {
		{CVec3(0, 0, 1), true, CVec2(0, 0)},
		{CVec3(-0.5f, 0.25f, 1), true, CVec2(0.5f, -0.25f)},
		{CVec3(-1, 0, 1), true, CVec2(1, 0)},      // exactly on the edge
		{CVec3(-1.01f, 0, 1), false, CVec2(0, 0)}, // just off it
		{CVec3(0, 0, -1), false, CVec2(0, 0)},     // behind
	};
	for (const SCase &c : cases)
	{
		CVec2 at(9, 9);
		EXPECT_EQ(ProjectSun(vp, c.direction, &at), c.onScreen) << c.direction.x;
		if (c.onScreen)
		{
			EXPECT_NEAR(at.x, c.at.x, 1e-6f);
			EXPECT_NEAR(at.y, c.at.y, 1e-6f);
		}
	}
}

TEST(SunFlarePass, VisibilityFadesOverHalfASecond)
{
	EXPECT_FLOAT_EQ(AdvanceFlareVisibility(0, 250, true), 0.5f);
	EXPECT_FLOAT_EQ(AdvanceFlareVisibility(0, 500, true), 1.0f);
	EXPECT_FLOAT_EQ(AdvanceFlareVisibility(0.9f, 5000, true), 1.0f);
	EXPECT_FLOAT_EQ(AdvanceFlareVisibility(1.0f, 100, false), 0.8f);
	EXPECT_FLOAT_EQ(AdvanceFlareVisibility(0.1f, 100, false), 0.0f);
}

TEST(SunFlarePass, FlareSpritesLieOnTheLineThroughTheCentre)
{
	const CVec2 sun(0.5f, 0.5f); // offset (256, -192), 320 virtual pixels from the centre
	SSunFlare centre;
	centre.position = 0;
	centre.scale = 1;
	// At the centre the fade is 1: size (1 + 1) x visibility.
	const SFlareQuad a = MakeFlareQuad(sun, centre, 32, 16, 1);
	EXPECT_NEAR((a.corners[0].x + a.corners[2].x) * 0.5f, 512, 1e-3f);
	EXPECT_NEAR((a.corners[0].y + a.corners[2].y) * 0.5f, 384, 1e-3f);
	const CVec2 along = a.corners[3] - a.corners[0];
	const CVec2 across = a.corners[1] - a.corners[0];
	EXPECT_NEAR(std::sqrt(Dot(along, along)), 64, 1e-3f);
	EXPECT_NEAR(std::sqrt(Dot(across, across)), 32, 1e-3f);
	// Its long side points along the sun's offset (0.8, -0.6).
	EXPECT_NEAR(along.x / 64, 0.8f, 1e-5f);
	EXPECT_NEAR(along.y / 64, -0.6f, 1e-5f);
	EXPECT_EQ(a.colours[0], 0xFFFFFFFFu);

	// At the sun, half visible: fade 0.5 there, size (1 + 0.5 x 2) x 0.5 = 1.
	SSunFlare atSun;
	atSun.position = 1;
	atSun.scale = 2;
	const SFlareQuad b = MakeFlareQuad(sun, atSun, 20, 20, 0.5f);
	EXPECT_NEAR((b.corners[0].x + b.corners[2].x) * 0.5f, 768, 1e-3f);
	EXPECT_NEAR((b.corners[0].y + b.corners[2].y) * 0.5f, 192, 1e-3f);
	const CVec2 side = b.corners[3] - b.corners[0];
	EXPECT_NEAR(std::sqrt(Dot(side, side)), 20, 1e-3f);
	EXPECT_EQ(b.colours[0], 0x7F7F7F7Fu);
	// Corner fade: each corner darker by its own distance from the centre.
	atSun.cornerFade = 1;
	const SFlareQuad c = MakeFlareQuad(sun, atSun, 20, 20, 0.5f);
	for (int i = 0; i < 4; ++i)
	{
		const uint32_t expected = static_cast<uint32_t>(static_cast<int32_t>(127 * FlareFade(c.corners[i])));
		EXPECT_EQ(c.colours[i] & 0xFF, expected) << i;
		EXPECT_EQ(c.colours[i] >> 24, expected) << i;
	}
}

TEST(SunFlarePass, GlowShrinksAsTheSunLeavesTheCentre)
{
	const SFlareQuad centred = MakeGlowQuad(CVec2(0, 0), 1);
	EXPECT_NEAR(centred.corners[2].x - centred.corners[0].x, 1024, 1e-3f);
	EXPECT_NEAR(centred.corners[2].y - centred.corners[0].y, 768, 1e-3f);
	EXPECT_EQ(centred.colours[0], 0xFFFFFFFFu);
	// In the corner of the screen, 640 virtual pixels away: size 0, colour 0.
	const SFlareQuad corner = MakeGlowQuad(CVec2(1, 1), 1);
	EXPECT_NEAR(corner.corners[2].x - corner.corners[0].x, 0, 1e-3f);
	EXPECT_EQ(corner.colours[0], 0u);
}

TEST(SunFlarePass, HiddenSunFadesAndOffScreenSunResets)
{
	CObj<CSunFlares> flares = new CSunFlares;
	CObj<CCTime> clock = new CCTime;
	SSunFlareState state;
	SSunFlareFrame frame;
	frame.viewProjection = SHMatrix::Identity();
	frame.viewProjection.m[3][2] = -1;
	frame.viewProjection.m[3][3] = 0;
	frame.sunDirection = CVec3(0, 0, 1);
	bool blocked = true;
	CVec3 tracedTo;
	frame.blocked = [&](const CVec3 &, const CVec3 &to) {
		tracedTo = to;
		return blocked;
	};
	state.visibility = 1;
	SetTime(clock, 100);
	AdvanceFrameRing();
	EXPECT_EQ(DrawSunFlares(flares, clock, &state, frame), 0);
	EXPECT_FLOAT_EQ(state.visibility, 0.8f);
	EXPECT_EQ(state.lastTime, 100u);
	EXPECT_EQ(tracedTo, CVec3(0, 0, -1000));
	// The sun behind the camera: visibility drops to 0 at once.
	state.visibility = 0.7f;
	frame.sunDirection = CVec3(0, 0, -1);
	SetTime(clock, 150);
	AdvanceFrameRing();
	EXPECT_EQ(DrawSunFlares(flares, clock, &state, frame), 0);
	EXPECT_EQ(state.visibility, 0.0f);
}

TEST(CloudShadows, GridPointsFindTheCloudCoordinatesOfTheGroundUnderThem)
{
	SShadowProjection projection;
	projection.rowU = CVec4(0.02f, 0.005f, 0.3f, -0.1f);
	projection.rowV = CVec4(-0.004f, 0.018f, 0.2f, 0.05f);
	projection.scaleU = 0.4f;
	projection.scaleV = 0.45f;
	projection.offsetU = 0.5f;
	projection.offsetV = 0.48f;
	const int32_t n = 512;
	const SHMatrix cloud = MakeCloudMatrix(5000, CVec2(40, 25), 30, 0.3f);
	SCloudShadowConstants constants;
	ASSERT_TRUE(MakeCloudShadowConstants(projection, n, cloud, &constants));
	const float texel = 1.0f + 1.0f / float(n);
	const CVec3 ground[] = {CVec3(0, 0, 0), CVec3(12, -7, 0), CVec3(-30, 22, 0), CVec3(45, 40, 0)};
	for (const CVec3 &p : ground)
	{
		// Where the casters' projection puts the point in the map, in clip space.
		const CVec2 map = projection.Map(p);
		const CVec2 grid(2 * map.x - texel, texel - 2 * map.y);
		const CVec2 tex = CloudTexCoordAt(constants, grid);
		const CVec4 expected = cloud.TransformVec4(CVec4(p.x, p.y, 1, 0));
		EXPECT_NEAR(tex.x, expected.x, 1e-3f) << p.x << " " << p.y;
		EXPECT_NEAR(tex.y, expected.y, 1e-3f) << p.x << " " << p.y;
	}
	// A sun along the ground maps the ground to a line: no clouds.
	SShadowProjection flat = projection;
	flat.rowV = CVec4(0.04f, 0.01f, 0.2f, 0);
	EXPECT_FALSE(MakeCloudShadowConstants(flat, n, cloud, &constants));
}
