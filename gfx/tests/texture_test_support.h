#pragma once
// A fixture for the texture and resource tests: the recording device of the
// graphics device tests with the resources layer made and released around
// it. Until the device's reset calls the resources layer itself, the
// fixture runs the layer's release before a reset and its restoration after
// (the layer restores once per release, so both orders agree).
#include "gfx/tests/gfx_test_support.h"

#include "gfx/frame.h"
#include "gfx/render_target_sets.h"
#include "gfx/resource_lifecycle.h"
#include "gfx/texture.h"
#include "gfx/texture_registry.h"
#include "platform/gfxdevice/recording_resources.h"

namespace NGfxTest
{
class CTextureTest : public CGfxDeviceTest
{
protected:
	void SetUp() override
	{
		CGfxDeviceTest::SetUp();
		NGfx::ReleaseLayerResources();
		NGfx::ReleaseLayerManagedList();
	}

	void TearDown() override
	{
		NGfx::ReleaseLayerResources();
		NGfx::ReleaseLayerManagedList();
		CGfxDeviceTest::TearDown();
	}

	// Init, the first mode set with the requests, the named targets and the
	// layer's resources.
	bool StartWith(const NGfx::SDisplayMode &requests = NGfx::SDisplayMode())
	{
		if (!NGfx::Init(TestWindow()) || !NGfx::SetMode(true, requests))
			return false;
		NGfx::STargetSet counted;
		NGfx::RegisterNamedTargets(requests, &counted);
		NGfx::RestoreLayerResources();
		return true;
	}

	// A device loss and the reset that follows it.
	bool LoseAndRestore()
	{
		Device()->LoseDevice();
		Device()->MakeResettable();
		NGfx::SetLastPresentSucceeded(false);
		NGfx::ReleaseLayerResources();
		if (!NGfx::IsDeviceReady())
			return false;
		NGfx::RestoreLayerResources();
		return true;
	}

	// The layer's frame step (what the end of a frame runs).
	static void Frame(int count = 1)
	{
		for (int i = 0; i < count; ++i)
			NGfx::StepLayerResources(0);
	}

	static CRecordingTexture *Recorded(NGfx::CTexture *texture)
	{
		return dynamic_cast<CRecordingTexture *>(texture->GetHolder()->GetTexture());
	}

	static bool IsInList(NGfx::TResourceList &list, CObjectBase *object)
	{
		for (const CHeldObj<CObjectBase> &entry : list)
		{
			if (entry.GetPtr() == object)
				return true;
		}
		return false;
	}
};
} // namespace NGfxTest
