// Sky, particles, a decal and a post process together in one view, headless
// on EGL (llvmpipe), compared with the stored reference PNG: the demo ambient
// 4 (a low sun with its clouds' shadows, the sun flares and the glow, the
// rain) over a field of boxes, the sparks of a demo effect rising from the
// ground in front of the camera (the burst a spell shows on its target), a target mark laid on the top of the
// nearest box, and a box tinted by a colour filter bound to it. Each of the
// sparks, the decal and the filter changes the picture. With
// JOINT_PICTURE_WRITE=1 the reference is written again (and the test fails,
// so a new reference is looked at).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "misc/class_registry.h"
#include "platform/gfxdevice/gl/gl_backend.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "scene/decals/post_colorer.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/particle_animators.h"
#include "scene/textures/file_texture.h"
#include "scene/view/decal_material.h"
#include "scene/view/game_view.h"

LINK_REGISTRATION_UNIT(SceneRecords)
LINK_REGISTRATION_UNIT(EffectsParticles)

using namespace NGfxDevice;
using namespace NGScene;

namespace
{
constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
const std::string REFERENCE = std::string(ENGINE_SOURCE_DIR) + "/scene/view/tests/data/joint_picture.png";
constexpr int32_t AMBIENT = 4;
// The burst a spell shows on its target.
constexpr int32_t SPARKS_EFFECT = 66031;

// A 32 x 32 target: a dark red disc and ring on white (white leaves the
// surface as it is under the decal's multiplying blend).
class CTargetTexture : public CPtrFuncBase<NGfx::CTexture>
{
	OBJECT_NOCOPY_METHODS(CTargetTexture);

public:
	static constexpr int SIZE = 32;
	void Recalc() override
	{
		pValue = NGfx::MakeTexture(SIZE, SIZE, 1, NGfx::TFK_A8R8G8B8, NGfx::TEXTURE_MANAGED, 1);
		if (!pValue)
			return;
		std::unique_ptr<NGfx::I2DBufferLock> lock(pValue->Lock(0, NGfx::LOCK_WRITE));
		uint8_t *data = lock ? static_cast<uint8_t *>(lock->GetData()) : nullptr;
		if (!data)
			return;
		for (int row = 0; row < SIZE; ++row)
		{
			uint32_t *texels = reinterpret_cast<uint32_t *>(data + size_t(row) * size_t(lock->GetPitch()));
			for (int column = 0; column < SIZE; ++column)
			{
				const float x = (column + 0.5f) / SIZE - 0.5f, y = (row + 0.5f) / SIZE - 0.5f;
				const float r = std::sqrt(x * x + y * y);
				texels[column] = (r < 0.12f || (r > 0.3f && r < 0.42f)) ? 0xFF901010u : 0xFFFFFFFFu;
			}
		}
	}
};

class COwner : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(COwner);
};

// What the scene is drawn with: each of the three effects can be left out.
struct SParts
{
	bool sparks = true, decal = true, filter = true;
};

struct SJointScene
{
	CObj<CCTime> clock = new CCTime(4000);
	CObj<CGameView> view = new CGameView;
	CObj<COwner> box = new COwner;
	std::vector<CObj<CObjectBase>> held;

	explicit SJointScene(const SParts &parts)
	{
		SFBTransform placement;
		for (int y = 0; y < 12; ++y)
			for (int x = 0; x < 12; ++x)
			{
				MakeFBTransformPos(&placement, CVec3(3.75f + x * 7.5f, 3.75f + y * 7.5f, -0.25f));
				view->CreateShape(CShapeGeometry::BOX, CVec3(3.75f, 3.75f, 0.25f), placement, 0xFFC0B8A0u);
			}
		for (int y = 0; y < 4; ++y)
			for (int x = 0; x < 4; ++x)
			{
				MakeFBTransformDegrees(&placement, CVec3(20.0f + x * 14.0f, 25.0f + y * 14.0f, 1.5f), (x * 29 + y * 13) % 90);
				view->CreateShape(CShapeGeometry::BOX, CVec3(1.5f, 1.5f, 1.5f), placement, 0xFF8090B0u);
			}
		// A pale box near the camera carries the decal on its top; the one
		// right of it the filter.
		MakeFBTransformPos(&placement, CVec3(22, 17, 2));
		view->CreateShape(CShapeGeometry::BOX, CVec3(3, 3, 2), placement, 0xFFE0D8C8u)->SetDecalKey(box, 0);
		MakeFBTransformPos(&placement, CVec3(31, 14, 1.5f));
		CStaticPart *tinted = view->CreateShape(CShapeGeometry::BOX, CVec3(1.5f, 1.5f, 1.5f), placement, 0xFF8090B0u);
		if (parts.filter)
			held.push_back(view->GetScene()->CreatePostProcess(tinted, new CPostColorer(new CCVec4(CVec4(0.9f, 0.3f, 0.1f, 0.6f)))));
		view->SetAmbientLight(NDb::Get<NDb::SAmbientLight>(AMBIENT), clock);
		if (parts.sparks)
		{
			SCreateInfo info;
			MakeFBTransformPos(&placement, CVec3(14, 26, 0));
			held.push_back(view->CreatePlacedObject(NDb::Get<NDb::SEffect>(SPARKS_EFFECT), 3000, clock, placement, info, nullptr, nullptr));
		}
		if (parts.decal)
		{
			SDecalDesc top;
			top.position = CVec3(22, 17, 4);
			top.direction = CVec3(0, 0, -1);
			top.size = 5;
			CObj<CDecalTarget> target = view->GetScene()->CreateDecalTarget({box.GetPtr()}, top);
			held.push_back(view->GetScene()->CreateDecal(target, new CDecalMaterial(new CTargetTexture)));
		}
	}
};

SDrawRequest Request()
{
	SDrawRequest request;
	// Along the ground towards the low sun, as the sky's own picture looks.
	CVec3 dir(0.6f, 0.75f, -0.05f);
	Normalize(&dir);
	MakeMatrixLookDir(&request.camera, CVec3(5, -5, 14), dir);
	request.fovDegrees = 70;
	request.nearZ = 1;
	request.farZ = 400;
	request.screen = CVec2(WIDTH, HEIGHT);
	request.clearColour = 0xFF7098C8u;
	return request;
}

// The frame a second and a quarter after the sparks started (two draws, so
// the flares have faded in and the sparks have moved on once).
std::vector<uint32_t> DrawScene(const SParts &parts, int32_t *quads = nullptr)
{
	SJointScene scene(parts);
	std::vector<uint32_t> frame;
	for (uint32_t t : {4000u, 4250u})
	{
		scene.clock->SetValue(t);
		scene.clock->IncrementVersion();
		scene.view->Draw(Request());
		EXPECT_EQ(GFX_OK, NGfx::EndFrame());
		frame = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
	}
	if (quads)
		*quads = scene.view->GetScene()->GetParticleQuads();
	return frame;
}

class JointPictureOverGl : public ::testing::Test
{
protected:
	void SetUp() override
	{
		const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "320x240", NGfxTest::EShaders::PROGRAMMABLE);
		if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
			GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
		ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);
		NDb::ClearCache();
		ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data/"));
		ASSERT_NE(NDb::FindRecordSlot(NDb::SEffect::typeID, SPARKS_EFFECT), nullptr) << "the demo data is not built";
		NDb::PostLoadAll();
		opened_ = true;
	}
	void TearDown() override
	{
		if (!opened_)
			return;
		GetParticlesShare().Clear();
		GetFileTextureShare().Clear();
		NDb::ClearCache();
		NDataStorage::Shutdown();
		NGfxTest::CloseHeadlessGlDevice();
	}

	TGfxPtr<IGfxSystem> system;
	bool opened_ = false;
};
} // namespace

TEST_F(JointPictureOverGl, SkyParticlesDecalAndPostProcessDrawTheReferencePicture)
{
	int32_t quads = 0;
	const std::vector<uint32_t> frame = DrawScene(SParts(), &quads);
	ASSERT_EQ(frame.size(), size_t(WIDTH * HEIGHT));
	EXPECT_GE(quads, 8); // the sparks
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		ADD_FAILURE() << line;
	EXPECT_TRUE(NGfxTest::MatchesReference(frame, {REFERENCE, "joint_picture_actual.png", "JOINT_PICTURE_WRITE", WIDTH, HEIGHT}));

	// Each effect changes the picture.
	SParts noSparks, noDecal, noFilter;
	noSparks.sparks = false;
	noDecal.decal = false;
	noFilter.filter = false;
	int32_t quadsWithout = 0;
	const std::vector<uint32_t> withoutSparks = DrawScene(noSparks, &quadsWithout);
	EXPECT_EQ(quadsWithout, 0); // the rain's drops begin later
	const std::vector<uint32_t> withoutDecal = DrawScene(noDecal);
	const std::vector<uint32_t> withoutFilter = DrawScene(noFilter);
	const int sparks = NGfxTest::CountDiffering(frame, withoutSparks);
	const int decal = NGfxTest::CountDiffering(frame, withoutDecal);
	const int filter = NGfxTest::CountDiffering(frame, withoutFilter);
	EXPECT_GT(sparks, 100);
	EXPECT_GT(decal, 100);
	EXPECT_GT(filter, 100);
}
