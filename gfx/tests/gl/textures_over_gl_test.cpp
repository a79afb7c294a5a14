// Textures of every format kind, the staging ring and render targets of the
// named sets through the OpenGL backend, headless. Skips where no EGL
// context can be made.
#include <gtest/gtest.h>

#include <cstdlib>

#include "console/console_buffer.h"
#include "console/console_registry.h"
#include "gfx/frame.h"
#include "gfx/gfx_device.h"
#include "gfx/render_target_sets.h"
#include "gfx/resource_lifecycle.h"
#include "gfx/tests/gl/headless_gl_system.h"
#include "gfx/texture.h"
#include "gfx/texture_lock.h"
#include "platform/gfxdevice/gl/gl_backend.h"

using namespace NGfxDevice;

TEST(TexturesOverGl, RenderTargetsStagedLocksAndEveryFormatKind)
{
	const TGfxPtr<IGfxSystem> system = NGfxTest::OpenHeadlessGlSystem("320x240");
	if (!system)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	// Textures only: without the pixel programs (their start-up reports the numbers not written yet).
	NGlobal::SetVar("gfx_nopixelshaders", NGlobal::CValue(1), NGlobal::STORE_KEEP);
	NGfx::SDisplayMode requests;
	requests.targets.push_back(NGfx::STargetRequest(64, "Target", NGfx::TFK_A8R8G8B8));
	ASSERT_TRUE(NGfx::Init(nullptr));
	ASSERT_TRUE(NGfx::SetMode(true, requests));
	// Until the device's reset runs them itself.
	NGfx::STargetSet counted;
	NGfx::RegisterNamedTargets(requests, &counted);
	NGfx::RestoreLayerResources();

	// A named render target filled by the device reads back through system memory.
	NGfx::CTexture *target = NGfx::FindNamedTexture("Target");
	ASSERT_TRUE(IsValid(target));
	ASSERT_NE(target->GetHolder()->GetTexture(), nullptr);
	TGfxPtr<IGfxSurface> surface = NGfx::GetSurfaceLevel(target, 0);
	ASSERT_TRUE(surface);
	ASSERT_EQ(GFX_OK, NGfx::GetDevice()->ColorFill(surface.Get(), nullptr, 0xFF3060C0));
	const SGfxRect corner{48, 0, 64, 16};
	ASSERT_EQ(GFX_OK, NGfx::GetDevice()->ColorFill(surface.Get(), &corner, 0xFFFFFF00));
	CArray2D<uint32_t> texels;
	NGfx::ReadRenderTarget(&texels, target);
	ASSERT_EQ(64, texels.GetSizeX());
	ASSERT_EQ(64, texels.GetSizeY());
	EXPECT_EQ(0xFF3060C0u, texels[40][10]);
	EXPECT_EQ(0xFFFFFF00u, texels[5][60]);

	// A staged lock of part of it lands at the part's corner.
	CObj<NGfx::CTexture> part = new NGfx::CTexture(target->GetHolder(), 1);
	part->SetRect(8, 16, 24, 20);
	{
		NGfx::CTextureLock lock(part, 0, NGfx::LOCK_STAGED);
		ASSERT_NE(lock.GetData(), nullptr);
		for (int y = 0; y < 4; ++y)
			for (int x = 0; x < 16; ++x)
				lock.GetRow<uint32_t>(y)[x] = 0xFF10E010;
	}
	NGfx::ReadRenderTarget(&texels, target);
	EXPECT_EQ(0xFF10E010u, texels[16][8]);
	EXPECT_EQ(0xFF10E010u, texels[19][23]);
	EXPECT_EQ(0xFF3060C0u, texels[20][23]);
	EXPECT_EQ(0xFF3060C0u, texels[16][24]);

	// Every format kind the backend reports makes a device texture.
	for (int32_t kind = NGfx::TFK_DXT1; kind <= NGfx::TFK_A32B32G32R32F; ++kind)
	{
		if (system->CheckDeviceFormat(0, DEVTYPE_HAL, FMT_X8R8G8B8, 0, RTYPE_TEXTURE, NGfx::ToD3DFormat(kind)) != GFX_OK)
			continue;
		CObj<NGfx::CTexture> texture = NGfx::MakeTexture(64, 64, 0, kind, NGfx::TEXTURE_MANAGED, 0);
		EXPECT_NE(texture->GetHolder()->GetTexture(), nullptr) << kind;
		EXPECT_EQ(7, texture->GetLevels()) << kind;
	}
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		ADD_FAILURE() << line;

	part = nullptr;
	NGfx::ReleaseLayerResources();
	NGfx::ReleaseLayerManagedList();
	NGfx::Shutdown();
	NGfx::SetSystemOverride(nullptr);
}
