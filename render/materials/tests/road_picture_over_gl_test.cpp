// A road layer's material, made as the terrain makes it for a road tile
// (generic kind with its blend bits), over a green ground, drawn headless on
// EGL (llvmpipe) from above into a 160 x 120 frame: the road atlas is a
// checkerboard of brown texels and empty ones (alpha 0; the blend takes
// colours premultiplied), so the ground shows through every other cell. Compared with the
// stored reference PNG too. Skips where no EGL context can be made. With
// ROAD_PICTURE_WRITE=1 in the environment the reference is written again
// (and the test fails, so it is looked at).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "gfx/frame.h"
#include "gfx/texture.h"
#include "gfx/texture_lock.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "misc/class_registry.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "render/materials/generic_material.h"
#include "render/materials/ground_materials.h"
#include "render/materials/material_factory.h"
#include "scene/textures/color_texture.h"
#include "scene/view/game_view.h"
#include "terrain/terrain_material_creator.h"

LINK_REGISTRATION_UNIT(RenderMaterials)

using namespace NGfxDevice;
using namespace NGScene;

namespace NRoadPictureOverGlTest
{
namespace
{
constexpr int WIDTH = 160;
constexpr int HEIGHT = 120;
constexpr uint32_t SKY = 0xFF406080u;
const std::string REFERENCE = std::string(ENGINE_SOURCE_DIR) + "/render/materials/tests/data/road_picture.png";

// 4 x 4 cells of 16 texels: brown and opaque, or empty.
class CCheckerAtlas : public CPtrFuncBase<NGfx::CTexture>
{
	OBJECT_NOCOPY_METHODS(CCheckerAtlas);

public:
	static constexpr int SIDE = 64;
	bool NeedUpdate() override { return false; }
	void Recalc() override
	{
		pValue = NGfx::MakeTexture(SIDE, SIDE, 1, NGfx::TFK_A8R8G8B8, NGfx::TEXTURE_MANAGED, 1);
		if (!pValue)
			return;
		std::unique_ptr<NGfx::I2DBufferLock> lock(pValue->Lock(0, NGfx::LOCK_WRITE));
		uint8_t *data = lock ? static_cast<uint8_t *>(lock->GetData()) : nullptr;
		if (data == nullptr)
			return;
		for (int y = 0; y < SIDE; ++y)
		{
			uint32_t *row = reinterpret_cast<uint32_t *>(data + size_t(y) * size_t(lock->GetPitch()));
			for (int x = 0; x < SIDE; ++x)
				row[x] = ((x / 16 + y / 16) % 2) != 0 ? NGfx::PackColor(CVec4(0.55f, 0.4f, 0.25f, 1)) : NGfx::PackColor(CVec4(0, 0, 0, 0));
		}
	}
};

// A flat square of the given half side at height z, its texture spread once over it.
class CQuad : public CPtrFuncBase<CObjectInfo>
{
	OBJECT_NOCOPY_METHODS(CQuad);

public:
	CQuad() = default;
	CQuad(float half, float z) : half(half), z(z) {}
	bool NeedUpdate() override { return false; }
	void Recalc() override
	{
		pValue = new CObjectInfo;
		const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
		for (int i = 0; i < 4; ++i)
		{
			pValue->positions.push_back(CVec3(corners[i][0] * half, corners[i][1] * half, z));
			SPackedVertex vertex;
			vertex.u = int16_t(corners[i][0] > 0 ? 2048 : 0);
			vertex.v = int16_t(corners[i][1] > 0 ? 2048 : 0);
			vertex.normal = CVec3(0, 0, 1);
			pValue->packedVertices.push_back(vertex);
			pValue->positionMap.push_back(uint16_t(i));
		}
		pValue->triangles.push_back(STriangle(0, 1, 2));
		pValue->triangles.push_back(STriangle(0, 2, 3));
		pValue->triangleCount = 2;
	}

private:
	float half = 1;
	float z = 0;
};

void AddQuad(CGameView *view, float half, float z, IMaterial *material)
{
	CStaticPart *part = new CStaticPart(new CQuad(half, z), new CCFBTransform(SFBTransform()), 0xFFFFFFFFu);
	part->SetMaterial(material);
	view->GetScene()->AddStaticPart(part);
}

SDrawRequest Request()
{
	SDrawRequest request;
	MakeMatrixLookDir(&request.camera, CVec3(0, -0.01f, 10), CVec3(0, 0.001f, -1));
	request.fovDegrees = 60;
	request.nearZ = 1;
	request.farZ = 50;
	request.screen = CVec2(WIDTH, HEIGHT);
	request.clearColour = SKY;
	return request;
}

int Channel(uint32_t pixel, int shift) { return int((pixel >> shift) & 0xFF); }
} // namespace

TEST(RoadPictureOverGl, TheGroundShowsThroughTheRoadAtlasWhereItsAlphaIsZero)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "160x120", NGfxTest::EShaders::PROGRAMMABLE);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);

	std::vector<uint32_t> frame;
	{
		// The road tile's material as the terrain asks for it.
		NRender::STerrainMaterialParams road;
		road.kind = NRender::MATERIAL_KIND_GENERIC;
		CObj<CObjectBase> made(MakeTerrainLayerMaterial(road));
		auto *roadMaterial = dynamic_cast<CGenericMaterial *>(made.GetPtr());
		ASSERT_NE(roadMaterial, nullptr);
		EXPECT_FALSE(roadMaterial->IsOpaque());
		roadMaterial->SetDiffuse(new CCheckerAtlas, CVec4(1, 1, 1, 1));

		CObj<CGameView> view = new CGameView;
		view->SetAmbient(CVec3(0.4f, 0.4f, 0.4f), CVec3(0.7f, 0.7f, 0.7f), CVec3(0, 0, -1));
		AddQuad(view, 20, 0, new CTerrainMaterial(new CColorTexture(CVec4(0.2f, 0.7f, 0.2f, 1)), nullptr, 0));
		AddQuad(view, 4, 0.05f, roadMaterial);
		view->Draw(Request());
		while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
			ADD_FAILURE() << line;
		ASSERT_EQ(GFX_OK, NGfx::EndFrame());
		frame = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
		ASSERT_EQ(frame.size(), size_t(WIDTH * HEIGHT));
	}
	// Inside the road's square: brown cells and green ground, nothing dark.
	int brown = 0, green = 0, dark = 0;
	for (int y = HEIGHT / 2 - 20; y < HEIGHT / 2 + 20; ++y)
		for (int x = WIDTH / 2 - 20; x < WIDTH / 2 + 20; ++x)
		{
			const uint32_t pixel = frame[size_t(y * WIDTH + x)];
			const int r = Channel(pixel, 16), g = Channel(pixel, 8);
			green += g > r + 40 ? 1 : 0;
			brown += r > g + 15 && g > 40 ? 1 : 0;
			dark += r < 40 && g < 40 ? 1 : 0;
		}
	EXPECT_GT(green, 300) << "the ground is not seen through the road";
	EXPECT_GT(brown, 300);
	EXPECT_EQ(dark, 0) << "texels of alpha 0 are drawn";
	EXPECT_TRUE(NGfxTest::MatchesReference(frame, {REFERENCE, "road_picture_actual.png", "ROAD_PICTURE_WRITE", WIDTH, HEIGHT}));
	NGfxTest::CloseHeadlessGlDevice();
}
} // namespace NRoadPictureOverGlTest
