#pragma once
// A fixture for the drawing tests (buffers, batches, programs, render
// contexts, the 2D quads renderer): the texture fixture's recording device
// and resources layer, plus the device state the drawing code sets up after
// every device creation or reset. Until the device's reset calls them itself,
// the fixture runs the drawing side's release before a reset and its set-up
// after (running either twice does no harm).
#include "gfx/tests/texture_test_support.h"

#include "gfx/device_state.h"
#include "gfx/dynamic_tris.h"
#include "gfx/linear_buffer.h"
#include "gfx/programs.h"
#include "gfx/render_context.h"
#include "gfx/tri_list.h"

namespace NGfxTest
{
class CDrawTest : public CTextureTest
{
protected:
	void SetUp() override
	{
		CTextureTest::SetUp();
		ReleaseDrawState();
		// Each test starts from the state of a program that has drawn nothing.
		NGfx::ResetRenderContextState();
	}

	void TearDown() override
	{
		ReleaseDrawState();
		CTextureTest::TearDown();
	}

	// Start-up on an adapter of the profile with the layer's resources and
	// the drawing state; the device then records.
	bool StartDrawing(const SRecordingProfile &profile = SRecordingProfile::Default(), const NGfx::SDisplayMode &requests = NGfx::SDisplayMode())
	{
		UseProfile(profile);
		if (!StartWith(requests))
			return false;
		InitDrawState();
		Device()->SetRecording(true);
		Device()->ClearLog();
		Device()->ClearDraws();
		Device()->ResetCallCounts();
		return true;
	}

	// A device loss and the reset after it, with the drawing state around it.
	bool LoseAndRestoreDrawing()
	{
		ReleaseDrawState();
		if (!LoseAndRestore())
			return false;
		InitDrawState();
		return true;
	}

	static void InitDrawState()
	{
		NGfx::InitRenderStates();
		NGfx::ReapplyRenderStates();
	}

	static void ReleaseDrawState()
	{
		NGfx::ReleaseContextTargets();
		NGfx::ReleasePrograms();
	}

	// An adapter whose index range makes the layer use 16-bit indices.
	static SRecordingProfile SmallIndexProfile()
	{
		SRecordingProfile profile = SRecordingProfile::Default();
		profile.caps.maxVertexIndex = 0xFFFF;
		return profile;
	}

	// An adapter without shaders: the fixed-function path (vertex format 4).
	static SRecordingProfile FixedFunctionProfile()
	{
		return SRecordingProfile::Adapter(0x0DEF, 0x0002, 0, 0, 128);
	}

	// Vertices of the dynamic linear buffer of the device's vertex format.
	static CObj<NGfx::CUserGeometry> MakeGeometry(int32_t vertices)
	{
		const int32_t kind = NGfx::IsFixedFunctionOnly() ? NGfx::BUFFER_KIND_T2C1 : NGfx::BUFFER_KIND_FULL;
		CObj<NGfx::ILinearBuffer> buffer = NGfx::GetTriList(kind, vertices, true);
		return CObj<NGfx::CUserGeometry>(dynamic_cast<NGfx::CUserGeometry *>(buffer.GetPtr()));
	}

	// A triangle list whose triangle i is (i, i + 1, i + 2) modulo the vertex count.
	static CObj<NGfx::CTriListCore> MakeTriList(int32_t triangles, int32_t vertices)
	{
		CObj<NGfx::CTriListCore> list = new NGfx::CTriListCore(triangles);
		uint16_t *indices = static_cast<uint16_t *>(list->Lock());
		for (int32_t i = 0; i < triangles * 3; ++i)
			indices[i] = uint16_t((i / 3 + i % 3) % vertices);
		return list;
	}

	static CRecordingIndexBuffer *BoundIndices()
	{
		return dynamic_cast<CRecordingIndexBuffer *>(Device()->GetBoundIndices());
	}

	static CRecordingVertexBuffer *LinearVertexBuffer()
	{
		const int32_t kind = NGfx::IsFixedFunctionOnly() ? NGfx::BUFFER_KIND_T2C1 : NGfx::BUFFER_KIND_FULL;
		NGfx::CLinearBuffer *buffer = NGfx::GetLinearBuffer(true, kind);
		if (buffer == nullptr || buffer->GetVertexBuffer() == nullptr)
			return nullptr;
		return dynamic_cast<CRecordingVertexBuffer *>(buffer->GetVertexBuffer()->GetBuffer());
	}

	// How many log lines start with the text.
	static int CountLog(const std::string &prefix)
	{
		int count = 0;
		for (const std::string &line : Device()->GetLog())
		{
			if (line.compare(0, prefix.size(), prefix) == 0)
				++count;
		}
		return count;
	}
};
} // namespace NGfxTest
