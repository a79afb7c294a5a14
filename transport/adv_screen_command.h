#pragma once
// The interface command that opens the adventure screen at the end of every
// game start. The screens install the maker of the real command; a program
// without them (the headless game, the transport's tests) gets a stand-in
// screen without views: each frame it runs the game the way the adventure
// screen does (transport/adventure_frame.h). Nobody can play at it, so the
// computer plays the screen's own player besides the computer players; over
// a replay nobody plays and the recorded commands alone run.
#include <memory>

#include "main/interface_commands.h"
#include "main/screen_stack.h"
#include "misc/object_base.h"
#include "transport/adventure_frame.h"
#include "world/records/db_map_desc.h"
#include "world/state/version_tracker.h"

namespace NUI
{
// When run: every screen is popped and the stand-in screen pushed with the
// transceiver, the world, the player the screen shows and the map.
class CCreateAdvScreenStandIn : public IInterfaceCommand
{
	OBJECT_NOCOPY_METHODS(CCreateAdvScreenStandIn);

public:
	CCreateAdvScreenStandIn() = default;
	CCreateAdvScreenStandIn(NWorld::ITransceiver *transceiver, NWorld::IWorld *world, NWorld::IPlayer *player,
		NDb::SAdvMapDesc *map, NWorld::CAdventureFrame::EComputerPlays plays = NWorld::CAdventureFrame::PLAYS_COMPUTER_PLAYERS);

	void Exec() override;

	NWorld::ITransceiver *GetTransceiver() const { return pTransceiver; }
	NWorld::IWorld *GetWorld() const { return pWorld; }
	NWorld::IPlayer *GetPlayer() const { return pPlayer; }
	NDb::SAdvMapDesc *GetMap() const { return pMap; }
	NWorld::CAdventureFrame::EComputerPlays GetComputerPlays() const { return ePlays; }

private:
	CObj<NWorld::ITransceiver> pTransceiver;
	CObj<NWorld::IWorld> pWorld;
	NWorld::CAdventureFrame::EComputerPlays ePlays = NWorld::CAdventureFrame::PLAYS_COMPUTER_PLAYERS;
	// The world's objects and the transceiver refer to the tracker without
	// owning it; the game lives as long as the screen that shows it.
	CObj<NWorld::CRMVersionTracker> pTracker;
	CPtr<NWorld::IPlayer> pPlayer;
	CPtr<NDb::SAdvMapDesc> pMap;
};

// The maker of the adventure screen's creation command; the stand-in's when
// none is installed. Whom the computer plays is the stand-in's concern.
using TAdvScreenCommandMaker = IInterfaceCommand *(*)(NWorld::ITransceiver *transceiver, NWorld::IWorld *world,
	NWorld::IPlayer *player, NDb::SAdvMapDesc *map);
// Installs the maker (null: the stand-in again); returns the previous one.
TAdvScreenCommandMaker SetAdvScreenCommandMaker(TAdvScreenCommandMaker maker);

// The installed maker's command, else the stand-in's. Whom the stand-in's
// computer plays: the computer players and the screen's player unless told
// otherwise; over a replay nobody, whatever is told.
IInterfaceCommand *CreateAdvScreenCommand(NWorld::ITransceiver *transceiver, NWorld::IWorld *world,
	NWorld::IPlayer *player, NDb::SAdvMapDesc *map,
	NWorld::CAdventureFrame::EComputerPlays plays = NWorld::CAdventureFrame::PLAYS_COMPUTER_PLAYERS);

// The adventure screen's stand-in: runs the game's frames while it is the top
// screen (time from the frame's idle message), holds the clock otherwise.
class CAdventureScreenStandIn : public IInterfaceBase
{
	OBJECT_NOCOPY_METHODS(CAdventureScreenStandIn);

public:
	CAdventureScreenStandIn() = default;
	CAdventureScreenStandIn(NWorld::ITransceiver *transceiver, NWorld::IWorld *world, NWorld::IPlayer *player,
		NDb::SAdvMapDesc *map, NWorld::CAdventureFrame::EComputerPlays plays = NWorld::CAdventureFrame::PLAYS_COMPUTER_PLAYERS);

	void Activate(bool) override {}
	void Step(bool active) override;
	bool ProcessMessage(const SGameMessage &message) override;
	bool IsModal() override { return false; }

	NWorld::CAdventureFrame *GetFrame() { return pFrame.get(); }
	NWorld::IPlayer *GetPlayer() const { return pPlayer; }
	NDb::SAdvMapDesc *GetMap() const { return pMap; }

private:
	CObj<NWorld::ITransceiver> pTransceiver;
	CObj<NWorld::IWorld> pWorld;
	CObj<NWorld::CRMVersionTracker> pTracker;
	CPtr<NWorld::IPlayer> pPlayer;
	CPtr<NDb::SAdvMapDesc> pMap;
	std::unique_ptr<NWorld::CAdventureFrame> pFrame;
	uint32_t nNow = 0;
};
} // namespace NUI
