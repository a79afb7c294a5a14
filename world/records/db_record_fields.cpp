/*
 * Passes a resource price through the saver as one nested chunk.
 */
#include "world/records/db_record_fields.h"

namespace NDb
{
void SerializeRecordResources(IBinSaver &saver, uint8_t id, NWorld::SResources *resources)
{
	// FinishChunk belongs to a successful StartChunk only, so this return skips it.
	if (!saver.StartChunk(id, 1))
		return;
	saver.Add(8, &resources->nSulfur);
	saver.Add(9, &resources->nGold);
	saver.Add(10, &resources->nWood);
	saver.Add(11, &resources->nCrystal);
	saver.Add(12, &resources->nOre);
	saver.Add(13, &resources->nGems);
	saver.Add(14, &resources->nMercury);
	saver.FinishChunk();
}
} // namespace NDb
