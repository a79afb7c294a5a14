/*
 * Supplies the per-frame records and the draw context that materials use while adding passes.
 * Records come from three shared pools that start over when the frame stamp changes.
 * MakeDrawContext bundles those pools with the shadow, fog and overlay inputs of one scene pass,
 * and AddPass forwards each finished pass to the scene's request.
 */
#include "render/materials/material_passes.h"

#include <algorithm>

#include "fileio/value_nodes.h"
#include "gfx/gfx_device.h"
#include "scene/view/light_passes.h"

namespace NGScene
{
// Blocks are held by pointer, so growing the list never moves a record already handed out. The
// 4,097th record of a frame finds used at 4096, moves to block 1 and allocates it if no earlier
// frame did. A pointer must not be kept past its frame, because the same slot is then reset and
// handed out again.
template <class T> T *CRecordPool<T>::Take()
{
	const int32_t now = GetFrameStamp();
	if (now != stamp)
	{
		stamp = now;
		block = 0;
		used = 0;
	}
	if (used == BLOCK)
	{
		++block;
		used = 0;
	}
	if (block == static_cast<int32_t>(blocks.size()))
		blocks.push_back(std::make_unique<std::array<T, BLOCK>>());
	T *record = &(*blocks[block])[used++];
	*record = T();
	return record;
}

// The template's body is visible only in this unit, so each record type needs its instantiation
// here or its users fail to link.
template class CRecordPool<SPassData>;
template class CRecordPool<SOffsetRecord>;
template class CRecordPool<SEffectMaterial>;

void SPassBuilder::AddPass(uint8_t id, uint8_t order, uint8_t state, uint8_t target, const void *data, const void *passData, const void *extra)
{
	// Set even without a request, so a builder with a null request can still tell whether a
	// material would add passes.
	added = true;
	if (request)
		request->AddBatch(id, order, state, target, data, passData, extra);
}

CRecordPool<SPassData> &GetPassDataPool()
{
	static CRecordPool<SPassData> pool;
	return pool;
}

CRecordPool<SOffsetRecord> &GetOffsetPool()
{
	static CRecordPool<SOffsetRecord> pool;
	return pool;
}

CRecordPool<SEffectMaterial> &GetUnlitDataPool()
{
	static CRecordPool<SEffectMaterial> pool;
	return pool;
}

SMaterialDrawContext MakeDrawContext(const SPassLighting &lighting)
{
	SMaterialDrawContext context;
	context.passData = &GetPassDataPool();
	context.offsets = &GetOffsetPool();
	context.unlitData = &GetUnlitDataPool();
	context.unlit = lighting.shadowMap == nullptr;
	context.shadowTexture = lighting.shadowMap;
	context.overlay = lighting.fog && lighting.sceneConstants ? 1 : 0;
	context.overlayData = lighting.sceneConstants;
	// An unlit pass gets no fog of war, even when the lighting carries one.
	context.fogOfWar = context.unlit ? nullptr : lighting.fogOfWar;
	if (!context.unlit)
	{
		// One matrix per shadow transform: every part of a pass shares it.
		static SHMatrix matrix;
		static float madeFrom[16];
		static bool made = false;
		float transform[16];
		if (lighting.shadowTransform)
			std::copy(lighting.shadowTransform, lighting.shadowTransform + 16, transform);
		else
			ResetShadowTransform(transform);
		// The matrix is rebuilt only when one of the sixteen floats differs from the last
		// transform used. The made flag covers the first call, when madeFrom holds nothing but its
		// initial zeros.
		if (!made || !std::equal(transform, transform + 16, madeFrom))
		{
			matrix = MakeShadowBatchMatrix(transform, NGfx::GetDepthTextureSize());
			std::copy(transform, transform + 16, madeFrom);
			made = true;
		}
		context.matrix = &matrix;
	}
	return context;
}
} // namespace NGScene
