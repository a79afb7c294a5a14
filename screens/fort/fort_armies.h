#pragma once
// What the fort screen knows of the world: the player's open town, its two
// hero places, the garrison row (the garrison hero's army, or the town's own
// garrison without one) and the visiting row (the visiting hero's army), the
// creatures the town offers, and the changes the player asks for. Every
// change is tried on the world first (the trial is undone at once) and
// posted to the transceiver only when the trial succeeds.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "world/records/resources.h"
#include "world/state/player_interface.h"
#include "world/state/transceiver_interface.h"
#include "world/state/world_interface.h"

namespace NWorld
{
class CCreature;
class CHero;
class CWorldCmd;
} // namespace NWorld

namespace NUI
{
// Rows of the fort; positions in a row are 0..6.
constexpr int32_t FORT_ROW_NONE = 0;
constexpr int32_t FORT_ROW_GARRISON = 1;
constexpr int32_t FORT_ROW_VISITING = 2;
constexpr int FORT_ARMY_SLOTS = 7;

// The stack the player picked: none is row 0, position -1.
struct SFortSelection
{
	int32_t nRow = FORT_ROW_NONE;
	int32_t nPosition = -1;

	bool IsIn(int32_t row) const { return nRow == row && nPosition != -1; }
	void Clear()
	{
		nRow = FORT_ROW_NONE;
		nPosition = -1;
	}
};

// What a click on an army slot did.
enum EFortClick
{
	FORT_CLICK_NOTHING,
	FORT_CLICK_SELECTED,
	FORT_CLICK_DESELECTED,
	FORT_CLICK_POSTED,
	FORT_CLICK_SWAP_REFUSED,
	FORT_CLICK_JOIN_REFUSED,
};

// The answer to a click on a reserve slot.
enum EFortHire
{
	FORT_HIRE_IGNORED,
	FORT_HIRE_NO_ROOM,
	FORT_HIRE_NO_MONEY,
	FORT_HIRE_ASK,
};

struct SFortHirePlan
{
	EFortHire eAnswer = FORT_HIRE_IGNORED;
	int32_t nCreature = 0;
	int32_t nCount = 0;
	// The price of the whole count.
	NWorld::SResources total;
};

class CFortArmies
{
public:
	CFortArmies(NWorld::IWorld *world, NWorld::IPlayer *player, NWorld::ITransceiver *transceiver)
		: pWorld(world), pPlayer(player), pTransceiver(transceiver)
	{
	}

	// The player's open town; null when there is none or it is gone (removed,
	// or no longer the player's).
	NWorld::IAdvMapTown *GetTown() const;
	NWorld::CHero *GetHero(bool garrison) const;

	// Null for a row without an army (no visiting hero, another row number).
	const nstl::vector<CObj<NWorld::CCreature>> *GetArmy(int32_t row) const;
	NWorld::CCreature *GetStack(int32_t row, int32_t position) const;
	bool IsEmpty(int32_t row, int32_t position) const;
	// The object a command names for the row: a hero, or the town for its own garrison.
	CObjectBase *GetOwner(int32_t row) const;
	// A hero keeps at least one stack; the town's own garrison may be emptied.
	bool CanTakeFrom(int32_t row) const;
	// The garrison row has an empty position.
	bool HasRoom() const;

	// A click on position p of row a (b the other row), with the selection.
	EFortClick ClickArmySlot(SFortSelection *selection, int32_t a, int32_t b, int32_t p);
	// Trial, then post; false (nothing posted) when the trial fails.
	bool SwapStacks(int32_t rowA, int32_t positionA, int32_t rowB, int32_t positionB);
	bool JoinStacks(int32_t rowA, int32_t positionA, int32_t rowB, int32_t positionB);

	// The hire a click on reserve entry k asks about.
	SFortHirePlan PlanHire(int32_t k) const;
	// The creatures join the garrison row's owner; false when the trial fails.
	bool Hire(int32_t creature, int32_t count);
	// The visiting hero goes into the garrison and the garrison hero out to
	// the visiting place; false when the trial fails.
	bool SwapHeroes();

private:
	// Runs the trial of the first command and posts the second when it succeeds.
	bool TryAndPost(NWorld::CWorldCmd *trial, NWorld::CWorldCmd *posted);

	NWorld::IWorld *pWorld;
	NWorld::IPlayer *pPlayer;
	NWorld::ITransceiver *pTransceiver;
};
} // namespace NUI
