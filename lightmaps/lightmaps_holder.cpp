/*
 * Reads and writes baked lightmap records through the same chunk-numbered calls, so both
 * directions share one layout.
 */
#include "lightmaps/lightmaps_holder.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"

REGISTER_CLASS(0x2011eb40, NGScene::CLightmapsHolder)

namespace NGScene
{
int SLightmapInfo::Serialize(IBinSaver &saver)
{
	saver.Add(2, &atlas);
	// Both coordinates travel as one 8-byte chunk, so loaded values land here and must be copied
	// back.
	int32_t corner[2] = {x, y};
	saver.DataChunk(3, corner, 8, 1);
	if (saver.IsReading())
	{
		x = corner[0];
		y = corner[1];
	}
	saver.Add(4, &density);
	return 0;
}

int CLightmapsHolder::Serialize(IBinSaver &saver)
{
	saver.Add(2, &map);
	saver.Add(3, &images);
	return 0;
}
} // namespace NGScene
