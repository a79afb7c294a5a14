#pragma once
// A fixture for the graphics device tests: a recording adapter of the test's
// choosing, the device's console variables back at their defaults, and the
// console's general output read back as lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "console/console_registry.h"
#include "gfx/gfx_device.h"
#include "gfx/resource_lifecycle.h"
#include "platform/gfxdevice/recording_device.h"
#include "platform/gfxdevice/recording_system.h"

namespace NGfxTest
{
using namespace NGfxDevice;

// The game window as the recording adapter sees it: any handle will do.
inline void *TestWindow()
{
	static int window;
	return &window;
}

class CGfxDeviceTest : public testing::Test
{
protected:
	void SetUp() override
	{
		NGfx::Shutdown();
		ResetVars();
		TakeConsoleLines();
	}

	void TearDown() override
	{
		NGfx::Shutdown();
		NGfx::SetSystemOverride(nullptr);
		ResetVars();
	}

	static void ResetVars()
	{
		static const std::pair<const char *, NGlobal::CValue> DEFAULTS[] = {
			{"gfx_tnl_mode", NGlobal::CValue(0)},
			{"gfx_nopixelshaders", NGlobal::CValue(0)},
			{"gfx_swvertexprocess", NGlobal::CValue(0)},
			{"gfx_fix_nv_np2_hack", NGlobal::CValue(0)},
			{"gfx_gamma", NGlobal::CValue(1.0f)},
			{"gfx_anisotropic_filter", NGlobal::CValue(1)},
			{"gfx_static_nooverwrite", NGlobal::CValue(1)},
			{"gfx_16bit_textures", NGlobal::CValue(0)},
			{"gfx_fsaa", NGlobal::CValue(0)},
			{"gfx_vsync", NGlobal::CValue(0)},
			{"gfx_resolution", NGlobal::CValue("1024x768")},
			{"gfx_fullscreen", NGlobal::CValue(1)},
			{"gfx_depth_tex_resolution", NGlobal::CValue(512)},
			{"gfx_16bit_mode", NGlobal::CValue(0)},
			{"gfx_lm_calc", NGlobal::CValue(0)},
			{"gfx_register_resolution", NGlobal::CValue(1.0f)},
			{"gfx_lag", NGlobal::CValue(1)},
		};
		for (const auto &entry : DEFAULTS)
			NGlobal::SetVar(entry.first, entry.second, NGlobal::STORE_KEEP);
	}

	// Makes the adapter the device code will use.
	CRecordingSystem *UseProfile(const SRecordingProfile &profile)
	{
		system.Attach(CreateRecordingSystem(profile));
		NGfx::SetSystemOverride(system.Get());
		return system.Get();
	}

	// Init and the shell's first mode set.
	bool Start()
	{
		return NGfx::Init(TestWindow()) && NGfx::SetMode(true, NGfx::SDisplayMode());
	}

	static CRecordingDevice *Device()
	{
		return AsRecordingDevice(NGfx::GetDevice());
	}

	static float Var(const char *name)
	{
		return NGlobal::GetVar(name, NGlobal::CValue(-12345)).GetFloat();
	}

	static std::string VarText(const char *name)
	{
		const nstl::wstring text = NGlobal::GetVar(name, NGlobal::CValue("")).GetString();
		return std::string(text.begin(), text.end());
	}

	static void Set(const char *name, const NGlobal::CValue &value)
	{
		NGlobal::SetVar(name, value, NGlobal::STORE_KEEP);
	}

	// The lines written to the general output since the last call.
	static std::vector<std::string> TakeConsoleLines()
	{
		std::vector<std::string> lines;
		while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
			lines.push_back(line);
		return lines;
	}

	TGfxPtr<CRecordingSystem> system;
};

// The device alone: the start sets up the device's own objects and nothing
// of the drawing layer, whose buffers (when the program links them) would
// take video memory the mode and rating checks count. The buffer side joins
// the life cycle by a static registration, so without this a test's numbers
// would depend on which objects its program happens to link.
class CBareDeviceTest : public CGfxDeviceTest
{
protected:
	void SetUp() override
	{
		savedHooks = NGfx::GetBufferLifecycle();
		NGfx::SetBufferLifecycle(NGfx::SBufferLifecycle());
		CGfxDeviceTest::SetUp();
	}

	void TearDown() override
	{
		CGfxDeviceTest::TearDown();
		NGfx::SetBufferLifecycle(savedHooks);
	}

	NGfx::SBufferLifecycle savedHooks;
};
} // namespace NGfxTest
