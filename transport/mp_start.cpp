/*
 * Saves and loads the start parameters; the chunk numbers identify the fields.
 */
#include "transport/mp_start.h"

#include "fileio/bin_saver.h"

namespace NUI
{
int CMPStart::Serialize(IBinSaver &saver)
{
	saver.AddRawVector(2, &playerIds);
	saver.Add(3, &nMap);
	saver.Add(4, &nDifficulty);
	return 0;
}
} // namespace NUI
