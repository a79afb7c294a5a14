#pragma once
// Dialog entries of the world log: small world objects that say what happened,
// for which player and about which object. Game logic creates one when a
// visit, a level-up or the end of the game needs the player's attention and
// adds it to the world log (world/world_log.h).
//
// Kinds (GetType): 1 chest, 2 treasure, 3 level-up, 4 hero visit (a message
// with a title and a text), 5 dwelling visit, 6 fight guards, 7 flee or
// fight, 8 join or flee, 10 build ship, 11 victory, 12 cut scene,
// 13 interactive object. There is no kind 9.
#include <cstdint>

#include "fileio/resource_db.h"
#include "misc/nstl/string.h"
#include "world/records/db_external_records.h"
#include "world/state/rm_base.h"

namespace NWorld
{
class IPlayer;

enum EDialogLogEntryKind
{
	DIALOG_CHEST = 1,
	DIALOG_TREASURE = 2,
	DIALOG_LEVEL_UP = 3,
	DIALOG_HERO_VISIT = 4,
	DIALOG_DWELLING_VISIT = 5,
	DIALOG_FIGHT_GUARDS = 6,
	DIALOG_FLEE_FIGHT = 7,
	DIALOG_JOIN_FLEE = 8,
	DIALOG_BUILD_SHIP = 10,
	DIALOG_VICTORY = 11,
	DIALOG_CUT_SCENE = 12,
	DIALOG_INTERACTIVE = 13,
};

class IWorldDialogLogEntry : public virtual CObjectBase
{
public:
	virtual int32_t GetType() = 0;
	// The player the entry is for.
	virtual IPlayer *GetPlayer() = 0;
	// The sound to play with the dialog, or null.
	virtual NDb::SSound *GetSound() = 0;
	// The map object the entry is about (the visited object, the monster, the
	// shipyard), null for the kinds that name none.
	virtual CObjectBase *GetObject() { return nullptr; }
};

// The common part of every entry: the player and the sound (plain references).
class CBaseDialogLogEntry : public CRMBase, public IWorldDialogLogEntry
{
public:
	CBaseDialogLogEntry();
	// Registers the entry with the tracker (next object id).
	CBaseDialogLogEntry(CRMVersionTracker *tracker, IPlayer *player, NDb::SSound *sound);
	CBaseDialogLogEntry(const CBaseDialogLogEntry &src);
	~CBaseDialogLogEntry() override;

	IPlayer *GetPlayer() override;
	NDb::SSound *GetSound() override;

	// Chunk 1: nested 1 the world-object part, 2 the player, 3 the sound
	// (record reference).
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<IPlayer> pPlayer;
	NDb::CRecordRef<NDb::SSound> pSound;
};

// The end of the game for a player, with its text ("Mission Complete!",
// "You lost!"). It has no class id: the saved game keeps no victory entry.
class CVictoryDialogLogEntry : public CBaseDialogLogEntry
{
	OBJECT_BASIC_METHODS(CVictoryDialogLogEntry);

public:
	CVictoryDialogLogEntry() = default;
	CVictoryDialogLogEntry(CRMVersionTracker *tracker, IPlayer *player, CObjectBase *object, const nstl::wstring &text);

	int32_t GetType() override { return DIALOG_VICTORY; }
	CObjectBase *GetObject() override { return pObject.GetPtr(); }
	const nstl::wstring &GetText() const { return text; }

	// Chunk 1 the entry base, 2 the text, 3 the object.
	int Serialize(IBinSaver &saver) override;

private:
	nstl::wstring text;
	CPtr<CObjectBase> pObject;
};
} // namespace NWorld
