#pragma once
// A floating message for a human player: a text (usually a coloured number
// that shows a gain or a loss) at a point of the world, with an optional icon
// and sound. Messages wait in the world log, from which the screens show
// them; they are not drawn through the render world.
#include <cstdint>

#include "fileio/resource_db.h"
#include "misc/nstl/string.h"
#include "misc/vectors.h"
#include "world/records/db_external_records.h"
#include "world/state/rm_base.h"

namespace NWorld
{
class IPlayer;

class CMessage : public CRMBase
{
	OBJECT_BASIC_METHODS(CMessage);

public:
	static constexpr uint32_t CLASS_ID = 0x20169380;

	CMessage() = default;
	CMessage(CRMVersionTracker *tracker, NDb::SSound *sound, IPlayer *player, const CVec3 &position, const nstl::wstring &text,
		NDb::STexture *icon = nullptr, uint8_t flag = 0);

	const CVec3 &GetPosition() const { return position; }
	const nstl::wstring &GetText() const { return text; }
	NDb::STexture *GetIcon() const { return pIcon.GetPtr(); }
	uint8_t GetFlag() const { return nFlag; }
	NDb::SSound *GetSound() const { return pSound.GetPtr(); }
	IPlayer *GetPlayer() const { return pPlayer.GetPtr(); }

	// Chunk 1 the world-object part, 2 position, 3 text, 4 icon, 5 flag,
	// 6 sound, 7 player. Icon and sound are record references (class id and
	// record number), so that they survive snapshots and saved games.
	int Serialize(IBinSaver &saver) override;

private:
	CVec3 position;
	nstl::wstring text;
	NDb::CRecordRef<NDb::STexture> pIcon;
	uint8_t nFlag = 0;
	NDb::CRecordRef<NDb::SSound> pSound;
	CPtr<IPlayer> pPlayer;
};
} // namespace NWorld
