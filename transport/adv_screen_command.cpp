#include "transport/adv_screen_command.h"

#include "main/game_timer.h"
#include "transport/replay_transceiver.h"

namespace NUI
{
CCreateAdvScreenStandIn::CCreateAdvScreenStandIn(NWorld::ITransceiver *transceiver, NWorld::IWorld *world, NWorld::IPlayer *player,
	NDb::SAdvMapDesc *map, NWorld::CAdventureFrame::EComputerPlays plays)
	: pTransceiver(transceiver), pWorld(world), ePlays(plays), pTracker(world != nullptr ? world->GetVersionTracker() : nullptr),
	  pPlayer(player), pMap(map)
{
}

void CCreateAdvScreenStandIn::Exec()
{
	// Popping comes first, since afterwards it would take the new screen away too.
	PopAllScreens();
	PushScreen(new CAdventureScreenStandIn(pTransceiver, pWorld, pPlayer, pMap, ePlays));
}

namespace
{
TAdvScreenCommandMaker advScreenCommandMaker = nullptr;
} // namespace

TAdvScreenCommandMaker SetAdvScreenCommandMaker(TAdvScreenCommandMaker maker)
{
	const TAdvScreenCommandMaker previous = advScreenCommandMaker;
	advScreenCommandMaker = maker;
	return previous;
}

IInterfaceCommand *CreateAdvScreenCommand(NWorld::ITransceiver *transceiver, NWorld::IWorld *world,
	NWorld::IPlayer *player, NDb::SAdvMapDesc *map, NWorld::CAdventureFrame::EComputerPlays plays)
{
	if (advScreenCommandMaker != nullptr)
		return advScreenCommandMaker(transceiver, world, player, map);
	return new CCreateAdvScreenStandIn(transceiver, world, player, map, plays);
}

// A replay transceiver is recognised by its dynamic type and turns plays into PLAYS_NOBODY,
// whatever the caller asked for.
CAdventureScreenStandIn::CAdventureScreenStandIn(NWorld::ITransceiver *transceiver, NWorld::IWorld *world,
	NWorld::IPlayer *player, NDb::SAdvMapDesc *map, NWorld::CAdventureFrame::EComputerPlays plays)
	: pTransceiver(transceiver), pWorld(world), pTracker(world != nullptr ? world->GetVersionTracker() : nullptr),
	  pPlayer(player), pMap(map), pFrame(std::make_unique<NWorld::CAdventureFrame>(transceiver, world,
		  dynamic_cast<NWorld::CReplayTransceiver *>(transceiver) != nullptr ? NWorld::CAdventureFrame::PLAYS_NOBODY : plays,
		  player))
{
}

void CAdventureScreenStandIn::Step(bool active)
{
	if (!pFrame)
		return;
	// The frame's time: the idle message's when the input layer stamps it,
	// else the shell's absolute clock.
	uint32_t now = nNow;
	// Zero stands for no stamp yet; without a timer the frame gets 0.
	if (now == 0)
		if (IGameTimer *timer = GetGameTimer())
			now = *timer->GetAbsTime();
	if (active)
		pFrame->Frame(now);
	else
		pFrame->Pause();
}

bool CAdventureScreenStandIn::ProcessMessage(const SGameMessage &message)
{
	// Every frame ends with an idle message carrying the frame's time.
	if (message.kind == GMK_IDLE)
		nNow = message.time;
	return false;
}
} // namespace NUI
