/*
 * Builds and saves a floating message with its place, text, icon, flag, sound and player. The
 * constructor fills the fields once, and Serialize writes or restores them under fixed chunk
 * numbers.
 */
#include "world/kingdom/message.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/kingdom/player.h"
#include "world/state/version_tracker.h"

REGISTER_CLASS(NWorld::CMessage::CLASS_ID, NWorld::CMessage)

namespace NWorld
{
CMessage::CMessage(CRMVersionTracker *tracker, NDb::SSound *sound, IPlayer *player, const CVec3 &where,
	const nstl::wstring &messageText, NDb::STexture *icon, uint8_t flag)
	: CRMBase(tracker), position(where), text(messageText), pIcon(icon), nFlag(flag), pSound(sound), pPlayer(player)
{
}

int CMessage::Serialize(IBinSaver &saver)
{
	// Chunk 1 belongs to the base, so the message's own fields are numbered from 2.
	saver.AddBase<CRMBase>(this);
	saver.Add(2, &position);
	saver.AddWString(3, &text);
	saver.AddRecordRef(4, &pIcon);
	saver.Add(5, &nFlag);
	saver.AddRecordRef(6, &pSound);
	saver.AddPtr(7, &pPlayer);
	return 0;
}
} // namespace NWorld
