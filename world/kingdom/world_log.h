#pragma once
// The world log: the queue of dialogs that wait for a human player. Game
// logic never opens a window; it adds an entry here. A human player's entry
// waits until the adventure screen shows it (always the oldest first) and
// removes it with a world command; a computer player's entry is answered at
// once, so computer players never block the game. The answer is made of
// adventure-map commands, which stand above the log: whoever links them
// installs it (SetComputerDialogAnswer). The
// log and its entries are world objects: the pending dialogs are part of the
// versioned, checksummed and saved game state.
#include "misc/nstl/list.h"
#include "world/state/rm_base.h"

namespace NWorld
{
class IPlayer;
class IWorldDialogLogEntry;

// Answers a computer player's entry at once. world: the world that owns the
// log, through its world-object part.
using TComputerDialogAnswer = void (*)(CRMBase *world, IWorldDialogLogEntry *entry);
// The answer the log uses from now on; the previous one is returned.
TComputerDialogAnswer SetComputerDialogAnswer(TComputerDialogAnswer answer);

class CWorldLogList : public CRMBase
{
	OBJECT_BASIC_METHODS(CWorldLogList);

public:
	static constexpr uint32_t CLASS_ID = 0x7513ECC0;

	CWorldLogList() = default;
	// world: the world that owns the log, through its world-object part; the
	// log registers with the world's tracker.
	explicit CWorldLogList(CRMBase *world);

	// A human player's entry is appended; any other is answered at once and
	// not kept (with no answer installed it is dropped and said once on the
	// console). Marks the log changed either way.
	void Add(IWorldDialogLogEntry *entry);
	// Appends the object (a floating tag that shows a gain) when the player
	// is human; marks the log changed either way.
	void AddIfHuman(IPlayer *player, CObjectBase *object);
	// The oldest entry (an IWorldDialogLogEntry or a tag), null when the log is empty.
	CObjectBase *GetFirst() const;
	// Takes the oldest entry off; nothing (and nothing marked) when the log is empty.
	void RemoveFirst();

	const nstl::list<CObj<CObjectBase>> &GetEntries() const { return entries; }
	CRMBase *GetWorld() const { return pWorld; }

	// Chunk 1 the world-object part, 2 the entries, 3 the world.
	int Serialize(IBinSaver &saver) override;

private:
	nstl::list<CObj<CObjectBase>> entries;
	CPtr<CRMBase> pWorld;
};
} // namespace NWorld
