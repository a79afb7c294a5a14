#pragma once
// The hero's army as the hero screens rearrange it. The screen never changes
// the world's stacks: each position keeps the world's own stack (what the
// commands name) and a copy the screen shows, whose count a merge raises.
// The rearrangement reaches the world as commands: a merge as the army set
// so far followed by the join of the two slots, a split as the army set so
// far followed by the split of the slot, the final order as one army set,
// each sent once. The stack a split makes exists in the world only once its
// command has run: until the edit has taken it up, every click is refused.
#include <cstdint>

#include "fileio/bin_saver.h"
#include "misc/nstl/vector.h"
#include "world/kingdom/hero.h"
#include "world/state/transceiver_interface.h"
#include "world/state/version_tracker.h"
#include "world/state/world_cmd.h"

namespace NUI
{
class CHeroArmyEdit
{
public:
	static constexpr int SLOTS = NWorld::CHero::ARMY_SLOTS;

	enum EClick
	{
		// The selection is cleared (the same position clicked again).
		CLICK_DESELECT,
		// Nothing was selected: the caller lets the list select the position.
		CLICK_SELECT,
		CLICK_MERGE,
		CLICK_SWAP,
		CLICK_MOVE,
		// Half the selected stack went to the clicked empty position.
		CLICK_SPLIT,
		// A position outside the army: nothing changes.
		CLICK_REFUSED,
	};

	// Takes the hero's army as it stands; the copies are made in the screen's
	// own tracker, never in the world's.
	void Reset(NWorld::CHero *hero, NWorld::CRMVersionTracker *copyTracker);
	NWorld::CHero *GetHero() const { return pHero; }

	// The copy shown at a position, null for an empty one or one outside the army.
	NWorld::CCreature *GetShown(int position) const;
	// The world's stack behind a position.
	NWorld::CCreature *GetWorldStack(int position) const;

	// The creature rules for a click on a position while another is selected
	// (-1 for none). With split, a click on an empty position leaves half the
	// selected stack there (rounded down); a stack of one moves whole.
	EClick Click(int selected, int clicked, bool split = false);
	// True while a split's stack is not yet the world's.
	bool IsAwaitingSplit() const { return nAwaitedSplit >= 0; }
	// Takes up the stack a split made once the world holds it; true then.
	bool TakeUpSplitStack();

	// Hands the commands that bring the world's army to the edit to the
	// transceiver; nothing when the world already has (or has been sent) it.
	// Answers how many commands went.
	int Apply(NWorld::ITransceiver *transceiver);
	bool HasUnsentChanges() const;

	// Chunks 2 hero, 3 world stacks, 4 copies, 5 the army the world was sent,
	// 6 queued commands, 7 the position awaiting a split's stack.
	int Serialize(IBinSaver &saver);

private:
	void QueueArmySet();
	nstl::vector<CObj<NWorld::CCreature>> MakeWorldVector(const nstl::vector<CPtr<NWorld::CCreature>> &stacks) const;
	bool IsValidPosition(int position) const { return position >= 0 && position < SLOTS; }

	CPtr<NWorld::CHero> pHero;
	CPtr<NWorld::CRMVersionTracker> pCopyTracker;
	nstl::vector<CPtr<NWorld::CCreature>> worldStacks;
	nstl::vector<CObj<NWorld::CCreature>> copies;
	// The army the world will hold once the commands sent so far have run.
	nstl::vector<CPtr<NWorld::CCreature>> sentArmy;
	nstl::vector<CObj<NWorld::CWorldCmd>> queued;
	int32_t nAwaitedSplit = -1;
};
} // namespace NUI
