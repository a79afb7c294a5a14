/*
 * Saves and loads a refused command, its record as raw bytes.
 */
#include "transport/refused_cmd.h"

#include "fileio/bin_saver.h"

namespace NWorld
{
int CRefusedCmd::Serialize(IBinSaver &saver)
{
	saver.Add(2, &nPlayer);
	saver.Add(3, &nReason);
	saver.AddRawVector(4, &record);
	return 0;
}
} // namespace NWorld
