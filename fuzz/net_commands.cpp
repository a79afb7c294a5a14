// Fuzz target: the bytes as one piece of data a peer (client 1, a player)
// sent to this machine, taken the way a network game takes it: the
// connection polls it from the driver and cuts it into messages (segment end
// marks and command records with the class-id allow-list and length bounds),
// and the lock-step transceiver takes every event (segment ends, the CRC test
// message's checksum lists, a dropped sender leaving). The world commands it
// keeps for their segment are then read from their records as the segment
// would read them (the factory bound to a world's tracker) and judged by the
// network rules; they are not run. The world is a tiny one made once (two
// players), so that object ids in the records can find objects.
//
// Seeds (fuzz/seeds/net_commands): data written by the connection's own
// message writer (CMultiplayerInternal::QueueCommand and Flush): CRC test
// messages, the start parameters and world commands with their end mark.
// Inputs are cut at 4 KB.
#include <cstdint>
#include <deque>

#include "console/console_buffer.h"
#include "fuzz/console_drain.h"
#include "misc/class_registry.h"
#include "net/multiplayer.h"
#include "net/multiplayer_transceiver.h"
#include "net/network_command_rules.h"
#include "transport/command_factory.h"
#include "transport/command_records.h"
#include "world/advmap/adv_map_town_build_checks.h"
#include "world/game/world.h"
#include "world/kingdom/player.h"
#include "world/state/version_tracker.h"

LINK_REGISTRATION_UNIT(TransportClasses)
LINK_REGISTRATION_UNIT(WorldModelClasses)

namespace
{
using namespace NWorld;
using namespace NNet;

constexpr int SENDER = 1;
constexpr size_t MAX_INPUT_BYTES = FUZZ_MAX_LEN;
static_assert(MAX_INPUT_BYTES <= size_t(MAX_FRAMED_MESSAGE_BYTES));

struct STinyWorld
{
	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	CObj<CWorld> world;
	nstl::vector<CPtr<IPlayer>> players;

	STinyWorld()
	{
		world = CreateWorld(tracker, 3, 0);
		players.push_back(CreatePlayer(world, 1, PLAYER_HUMAN));
		players.push_back(CreatePlayer(world, 2, PLAYER_HUMAN));
		tracker->CommitVersion();
	}
};

// The transceiver's own checksums: fixed, so that each input is judged alike.
class CFixedTracker : public IRMVersionTracker
{
	OBJECT_NOCOPY_METHODS(CFixedTracker);

public:
	int32_t CommitVersion() override { return 1; }
	void DropVersionsBefore(int32_t) override {}
	void RestoreVersion(int32_t) override {}
	int32_t GetCRC() override { return 100; }
	void GetObjectCRCs(nstl::vector<int32_t> *crcs) override { crcs->resize(3, 7); }
	int32_t ReturnZero() override { return 0; }
	int32_t Random() override { return 0; }
};

// A connected driver whose only delivery is the input; a client dropped by
// the connection leaves afterwards, as the real driver reports it.
class CInputDriver : public IDriver
{
	OBJECT_NOCOPY_METHODS(CInputDriver);

public:
	std::deque<SNetEvent> events;

	void Start(int32_t, int32_t, bool, ILinksManager *) override {}
	int GetMode() override { return DRIVER_CONNECTED; }
	int GetLastResult() override { return 0; }
	void Connect(const SSocketAddress &, CMemoryStream &) override {}
	void Host() override {}
	void SetGameInfo(const SGameInfo &) override {}
	void ClearGameInfo() override {}
	void EnableJoins() override {}
	void DisableJoins() override {}
	bool GetFoundGame(int, SSocketAddress *, bool *, float *, SGameInfo *) override { return false; }
	void Unused0() override {}
	bool SendToAll(CMemoryStream &) override { return true; }
	bool SendTo(int, CMemoryStream &) override { return true; }
	void DropClient(int clientId) override
	{
		SNetEvent left;
		left.nKind = NET_EVENT_LEFT;
		left.nClientId = clientId;
		events.push_back(left);
	}
	bool ReceiveEvent(int *kind, int *clientId, nstl::vector<int> *recipients, CMemoryStream *data) override
	{
		if (events.empty())
			return false;
		SNetEvent &event = events.front();
		*kind = event.nKind;
		*clientId = event.nClientId;
		if (recipients != nullptr)
			*recipients = event.recipients;
		*data = event.data;
		data->Seek(0);
		events.pop_front();
		return true;
	}
	float GetClientPing(int) override { return 0.0f; }
	float GetClientLag(int) override { return 0.0f; }
	void Tick() override {}
	int GetOwnId() override { return 0; }
	void Unused1() override {}
	void Unused2() override {}
	void Unused3(int32_t) override {}
	nstl::string GetClientAddress(int) override { return nstl::string(); }
	int GetClientPort(int) override { return 0; }
	const char *GetClientName(int) override { return ""; }
};

// What the segment does with a kept command before it runs it.
void ReadKept(const SPendingSegment &segment, IAICmdsAutoMagic *factory, const CNetworkCommandRules &rules)
{
	for (size_t player = 0; player < segment.commands.size(); ++player)
		for (const CObj<CWorldCmd> &kept : segment.commands[player])
		{
			CReceivedCommand *received = dynamic_cast<CReceivedCommand *>(kept.GetPtr());
			if (received == nullptr)
				continue;
			CMemoryStream record = received->record;
			record.Seek(0);
			try
			{
				CObj<CObjectBase> object = ReadCommand(&record, factory);
				if (CWorldCmd *command = dynamic_cast<CWorldCmd *>(object.GetPtr()))
					rules.Judge(command, int(player));
			}
			catch (const SFileIOError &)
			{
				// Reported on the console by the transceiver; the command is skipped.
			}
		}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static STinyWorld tiny;
	static CObj<CFixedTracker> fixed = new CFixedTracker();
	// The receive ring hands over no larger piece of data than about 31 KB;
	// a few kilobytes hold every kind of message many times over, and longer
	// inputs only slow the search down.
	if (size > MAX_INPUT_BYTES)
		size = MAX_INPUT_BYTES;

	CObj<CAICmds> factory = CreateAICmds(tiny.tracker);
	CObj<CInputDriver> driver = new CInputDriver();
	{
		SNetEvent piece;
		piece.nKind = NET_EVENT_BROADCAST;
		piece.nClientId = SENDER;
		if (size > 0)
			piece.data.Write(data, int(size));
		driver->events.push_back(piece);
	}
	CObj<CMultiplayerInternal> connection = new CMultiplayerInternal(factory, driver);
	SReplayFileState replay;
	replay.pFactory = factory.GetPtr();
	CObj<CMultiPlayerTransceiver> transceiver = CreateMultiPlayerTransceiver(replay, fixed, nullptr, {0, SENDER});
	CNetworkCommandRules rules;
	rules.SetPlayers(tiny.players);

	while (CObj<CMultiplayerCommand> event = connection->Poll())
		transceiver->HandleEvent(event);
	for (const SPendingSegment &segment : transceiver->GetPendingSegments())
		ReadKept(segment, factory, rules);

	transceiver = nullptr;
	SetNetworkGame(false);
	NFuzzConsole::DrainConsoleLines();
	return 0;
}
