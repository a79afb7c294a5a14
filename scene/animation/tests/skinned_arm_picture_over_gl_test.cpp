// The two-bone arm as a skinned tube, drawn headless on EGL (llvmpipe) at
// three times of its "wave" animation: its rest pose, a bent elbow and the
// full quarter turns of both joints. Positions and normals are skinned on
// the processor by the bone matrices of the animator and drawn through the
// game view; each frame is compared with a stored reference PNG. Skips where
// no EGL context can be made. With SCENE_PICTURE_WRITE=1 in the environment
// the references are written again (and the test fails, so they are looked at).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "gfx/device_state.h"
#include "gfx/frame.h"
#include "gfx/gfx_device.h"
#include "gfx/mesh_data.h"
#include "gfx/object_info.h"
#include "gfx/resource_lifecycle.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "platform/gfxdevice/gl/gl_backend.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "scene/animation/skin_nodes.h"
#include "scene/animation/tests/arm_fixture.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/scene_registration.h"
#include "scene/view/game_view.h"

using namespace NAnimation;
using namespace NGfxDevice;
using namespace NGScene;

namespace
{
constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
constexpr int SEGMENTS = 12;
constexpr float RADIUS = 0.35f;

std::string Reference(uint32_t ms)
{
	return std::string(ENGINE_SOURCE_DIR) + "/scene/animation/tests/data/skinned_arm_" + std::to_string(ms) + ".png";
}

uint32_t PackNormal(const CVec3 &n)
{
	auto b = [](float f) { return static_cast<uint32_t>(std::lround(std::clamp(f, -1.0f, 1.0f) * 127.0f + 128.0f)); };
	return b(n.z) | (b(n.y) << 8) | (b(n.x) << 16) | (255u << 24);
}

CVec3 UnpackNormal(uint32_t packed)
{
	auto f = [](uint32_t b) { return (static_cast<int>(b & 0xFF) - 128) / 127.0f; };
	return CVec3(f(packed >> 16), f(packed >> 8), f(packed));
}

// A tube along the arm, skinned to its two bones.
struct SArmTube
{
	std::vector<CVec3> positions;
	std::vector<uint32_t> normals;
	std::vector<SPackedSkin> skins;
	nstl::vector<STriangle> triangles;

	SArmTube()
	{
		const int rings = static_cast<int>(NArmFixture::ARM_LENGTH / 0.25f) + 1;
		for (int r = 0; r < rings; ++r)
		{
			const float x = 0.25f * r, w = NArmFixture::LowerWeight(x);
			SPackedSkin skin;
			skin.weights[0] = 1 - w;
			skin.weights[1] = w;
			skin.byteWeights[0] = static_cast<uint8_t>(std::lround((1 - w) * 64));
			skin.byteWeights[1] = static_cast<uint8_t>(std::lround(w * 64));
			skin.bones[1] = 1;
			if (w == 1)
			{
				skin = SPackedSkin();
				skin.weights[0] = 1;
				skin.byteWeights[0] = 64;
				skin.bones[0] = 1;
			}
			for (int s = 0; s < SEGMENTS; ++s)
			{
				const float a = 6.2831853f * s / SEGMENTS;
				positions.emplace_back(x, RADIUS * std::cos(a), RADIUS * std::sin(a));
				normals.push_back(PackNormal(CVec3(0, std::cos(a), std::sin(a))));
				skins.push_back(skin);
				if (r + 1 < rings)
				{
					const uint16_t i0 = static_cast<uint16_t>(r * SEGMENTS + s), i1 = static_cast<uint16_t>(r * SEGMENTS + (s + 1) % SEGMENTS);
					triangles.push_back(STriangle(i0, i1, static_cast<uint16_t>(i1 + SEGMENTS)));
					triangles.push_back(STriangle(i0, static_cast<uint16_t>(i1 + SEGMENTS), static_cast<uint16_t>(i0 + SEGMENTS)));
				}
			}
		}
	}

	// The mesh moved by the bone matrices (positions) and their compact copies (normals).
	CObjectInfo *Skin(const nstl::vector<SHMatrix> &bones, const nstl::vector<NGfx::SCompactTransformer> &compact) const
	{
		const int count = static_cast<int>(positions.size());
		std::vector<CVec3> moved(count);
		std::vector<uint32_t> turned(count);
		SkinPositions(skins.data(), positions.data(), moved.data(), count, bones.data());
		SkinNormals(skins.data(), normals.data(), turned.data(), count, compact.data());
		CMeshData mesh;
		for (int i = 0; i < count; ++i)
		{
			SMeshVertex v;
			v.position = moved[i];
			v.normal = UnpackNormal(turned[i]);
			mesh.vertices.push_back(v);
		}
		mesh.triangles = triangles;
		CObjectInfo *info = new CObjectInfo;
		EXPECT_TRUE(mesh.Build(info, false, 16));
		return info;
	}
};

// A geometry node holding one skinned frame of the tube.
class CFrozenGeometry : public CPtrFuncBase<CObjectInfo>
{
	OBJECT_NOCOPY_METHODS(CFrozenGeometry);

public:
	CFrozenGeometry() = default;
	explicit CFrozenGeometry(CObjectInfo *info) { pValue = info; }
	void Recalc() override {}
};

SDrawRequest Request()
{
	SDrawRequest request;
	CVec3 dir(0.1f, 0.75f, -0.65f);
	Normalize(&dir);
	MakeMatrixLookDir(&request.camera, CVec3(0.6f, -5.5f, 7.0f), dir);
	request.fovDegrees = 60;
	request.nearZ = 1;
	request.farZ = 100;
	request.screen = CVec2(WIDTH, HEIGHT);
	request.clearColour = 0xFF304050u;
	return request;
}

} // namespace

TEST(SkinnedArmPictureOverGl, ThreeTimesOfTheAnimationDrawTheirReferences)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "320x240", NGfxTest::EShaders::PROGRAMMABLE);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);
	InitSceneEngine();

	NArmFixture::Install();
	CObj<CCTime> clock = new CCTime(0);
	CObj<CSkeletonAnimator> animator = CreateSkeletonAnimator(SSkeletonKey{NArmFixture::SKELETON_RECORD, 0}, clock);
	animator->SetPlacement(SHMatrix::Translation(CVec3(-1, 0, 1)));
	ASSERT_EQ(animator->PlayAnimation(0, SAnimationKey{NArmFixture::ANIMATION_RECORD, 0}, false, 1, 1, -1), 0);
	CObj<CBind> bind = new CBind(animator, NArmFixture::SKELETON_RECORD, 0);
	CObj<CMMXAnimationMatrices> compact = new CMMXAnimationMatrices(bind);
	const SArmTube tube;
	for (uint32_t ms : {0u, 900u, 2000u})
	{
		clock->SetValue(ms);
		clock->IncrementVersion();
		AdvanceFrameRing();
		compact->Refresh();
		CObj<CGameView> view = new CGameView;
		view->SetAmbient(CVec3(0.25f, 0.25f, 0.3f), CVec3(0.9f, 0.85f, 0.75f), CVec3(0.3f, 0.5f, -0.8f));
		// The ground, and the arm in one colour.
		SFBTransform ground;
		MakeFBTransformPos(&ground, CVec3(0, 1, -0.25f));
		view->CreateShape(CShapeGeometry::BOX, CVec3(6, 6, 0.25f), ground, 0xFF909880u);
		view->GetScene()->AddStaticPart(new CStaticPart(new CFrozenGeometry(tube.Skin(bind->GetValue(), compact->GetValue())),
			new CCFBTransform(SFBTransform()), 0xFFD08040u));
		view->Draw(Request());
		while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
			ADD_FAILURE() << line;
		ASSERT_EQ(GFX_OK, NGfx::EndFrame());
		const std::vector<uint32_t> frame = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
		ASSERT_EQ(frame.size(), size_t(WIDTH * HEIGHT));
		const std::string actual = "skinned_arm_" + std::to_string(ms) + "_actual.png";
		EXPECT_TRUE(NGfxTest::MatchesReference(frame, {Reference(ms), actual, "SCENE_PICTURE_WRITE", WIDTH, HEIGHT})) << "at " << ms << " ms";
	}

	NGfxTest::CloseHeadlessGlDevice();
}
