/*
 * Saves a binder's two links and draws listed elements of combined blocks again, one masked call
 * per usable entry, with a single flush after the loop.
 */
#include "scene/decals/post_process.h"

#include <algorithm>

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"

REGISTER_CLASS(0x020A2190, NGScene::CPostProcessBinder)
DEFINE_REGISTRATION_UNIT(ScenePostProcess)

namespace NGScene
{
int CPostProcessBinder::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &part);
	saver.AddPtr(3, &postProcess);
	return 0;
}

void DrawPostProcessEntries(NGfx::SRenderContext &context, const std::vector<SPostProcessEntry> &entries)
{
	for (const SPostProcessEntry &entry : entries)
	{
		if (!IsValid(entry.geometry) || !IsValid(entry.triLists))
			continue;
		entry.geometry->Refresh();
		entry.triLists->Refresh();
		NGfx::CGeometry *geometry = entry.geometry->GetValue();
		const std::vector<NGfx::STriListRange> &lists = entry.triLists->GetValue();
		// Tested after the refresh, because the index must fit the current lists.
		if (!geometry || entry.index < 0 || static_cast<size_t>(entry.index) >= lists.size())
			continue;
		// The mask has 32 bits, so lists go in runs of 32: index 37 of 40 gives chunk 1, count 8
		// and bit 5.
		const int32_t chunk = entry.index / 32;
		const int32_t count = std::min<int32_t>(32, static_cast<int32_t>(lists.size()) - chunk * 32);
		context.DrawTriListsMasked(geometry, lists.data() + chunk * 32, count, 1u << (entry.index % 32));
	}
	context.FlushGeometry();
}
} // namespace NGScene
