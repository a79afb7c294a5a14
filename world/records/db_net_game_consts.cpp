/*
 * Registers the record of network constants and maps its six integers to named fields and to
 * chunks of the same numbers.
 */
#include "world/records/db_net_game_consts.h"

#include "fileio/record_source.h"
#include "misc/class_registry.h"

DEFINE_REGISTRATION_UNIT(NetGameRecords)
REGISTER_CLASS(NDb::SNetGameConsts::typeID, NDb::SNetGameConsts)

namespace NDb
{
namespace
{
constexpr SFieldInfo NET_GAME_CONSTS_FIELDS[] = {
	{7, "Value7", EFieldKind::Int},
	{8, "Value8", EFieldKind::Int},
	{9, "Port", EFieldKind::Int},
	{10, "Value10", EFieldKind::Int},
	{11, "Value11", EFieldKind::Int},
	{12, "Value12", EFieldKind::Int},
};
} // namespace

REGISTER_RECORD_SOURCE(SNetGameConsts, "SNetGameConsts", NET_GAME_CONSTS_FIELDS)

int SNetGameConsts::Serialize(IBinSaver &saver)
{
	// Numbering starts at 7, not 1; each number must equal the one in NET_GAME_CONSTS_FIELDS.
	saver.Add(7, &nValue7);
	saver.Add(8, &nValue8);
	saver.Add(9, &nPort);
	saver.Add(10, &nValue10);
	saver.Add(11, &nValue11);
	saver.Add(12, &nValue12);
	return 0;
}
} // namespace NDb
