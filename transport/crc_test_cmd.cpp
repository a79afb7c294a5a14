/*
 * Codes the checksum message's fields under chunk numbers that writer and reader share.
 */
#include "transport/crc_test_cmd.h"

#include "fileio/bin_saver.h"

namespace NWorld
{
int CCrcTestCmd::Serialize(IBinSaver &saver)
{
	saver.Add(2, &nSegment);
	saver.Add(3, &nWorldCRC);
	saver.AddRawVector(4, &objectCRCs);
	return 0;
}
} // namespace NWorld
