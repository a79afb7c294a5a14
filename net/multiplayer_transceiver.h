#pragma once
// The transceiver of a network game. Every player fills 200 ms segments with
// its own commands and sends them to the others; a segment runs on every
// machine only when every player it waits for has closed it, and then all
// players' commands run in player order. The clock runs at a variable rate,
// so a machine that is ahead waits for the others instead of running out of
// segments. After each segment the machines exchange the world checksum and
// the per-object checksums; a divergence is reported on the console and the
// game goes on.
#include <cstdint>

#include "fileio/text_records.h"
#include "misc/nstl/list.h"
#include "misc/nstl/vector.h"
#include "net/multiplayer.h"
#include "net/network_command_rules.h"
#include "transport/replay_file.h"
#include "world/state/transceiver_interface.h"
#include "world/state/version_tracker.h"
#include "world/state/world_cmd.h"

namespace NWorld
{
class CCrcTestCmd;

// Segments are 200 ms; machines close their segments up to this far ahead of the clock.
constexpr uint32_t NETWORK_LOOKAHEAD = 500;
// CRC exchange levels.
constexpr int32_t CRC_CHECK_NONE = 0;
constexpr int32_t CRC_CHECK_WORLD = 1;
constexpr int32_t CRC_CHECK_OBJECTS = 2;
// At level 2 the per-object checksums go with every segment's CRC test
// message, beside the world checksum. A message without the list (level 1)
// is one the peers accept too: an empty list is not compared.
// The most per-object checksums a CRC test message carries, so that it stays
// one message the peer channel can take; checks compare up to the shorter list.
constexpr int MAX_CRC_OBJECTS = (NNet::MAX_GAME_MESSAGE_BYTES - 32) / 4;

// A peer's world command waiting for its segment as the record it arrived
// in: it is read only when its segment runs, when every machine's world is
// where the sender's was meant to be, so that its references find the same
// objects everywhere (an object the segments before create may not exist
// yet when the message arrives).
class CReceivedCommand : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CReceivedCommand);

public:
	CMemoryStream record;

	CReceivedCommand() = default;
	explicit CReceivedCommand(const CMemoryStream &bytes) : record(bytes) {}
	// Never run as it is: the transceiver reads the command out first.
	bool Execute() override { return false; }
};

struct SPendingSegment
{
	int32_t nNumber = 0;
	nstl::vector<nstl::vector<CObj<CWorldCmd>>> commands; // per player, in arrival order
	uint32_t nAwaited = 0;                                // bit i: waits for player i

	// Chunk 1 number, 2 commands, 3 awaited players.
	int Serialize(IBinSaver &saver);
};

class CMultiPlayerTransceiver : public ITransceiver
{
	OBJECT_NOCOPY_METHODS(CMultiPlayerTransceiver);

public:
	CMultiPlayerTransceiver() = default;
	CMultiPlayerTransceiver(const SReplayFileState &replayState, IRMVersionTracker *tracker,
		NNet::IMultiplayer *connection, const nstl::vector<int32_t> &playerIds);

	void AddCommand(CWorldCmd *command) override;
	bool ExecuteNow(CWorldCmd *command) override;
	void ProcessNetwork() override;
	void RunSegment() override;
	void AdvanceClock(bool running, uint32_t now) override;
	bool CanRunSegment(uint32_t *end) override;
	void ResetClock() override { clock.Restart(); }
	uint32_t GetDisplayTime() override;
	bool IsNetworkGame() const override { return true; }
	// A player that left, from the segment this machine fills on, when this
	// machine is the one that plays it.
	bool PlaysForLeftPlayer(IPlayer *player) const override;

	// The world's players in player order: commands acting for another
	// player's heroes and towns are refused (see network_command_rules.h).
	void SetPlayers(const nstl::vector<CPtr<IPlayer>> &players) { rules.SetPlayers(players); }
	void SetCheckLevel(int32_t level) { nCheckLevel = level; }

	int32_t GetLastCRC() const { return nLastCRC; }
	uint32_t GetSegmentTime() const { return nSegmentTime; }
	uint32_t GetClock() const { return clock.pTime ? clock.pTime->GetValue() : 0; }
	int32_t GetOwnIndex() const { return nOwnIndex; }
	// Segments run so far (the number of the next one to run).
	int32_t GetSegmentsRun() const { return nSegmentsRun; }
	const nstl::list<SPendingSegment> &GetPendingSegments() const { return pending; }
	const nstl::vector<int32_t> &GetDoneCounters() const { return done; }
	uint32_t GetDefaultMask() const { return nDefaultMask; }
	const nstl::vector<int32_t> &GetWorldChecksums() const { return worldCRCs; }
	// Segments for which a peer's checksums differed from the stored ones.
	int32_t GetDivergenceCount() const { return nDivergences; }
	// The report of the first divergence (where the game went apart); empty
	// while there was none.
	const nstl::string &GetFirstDivergence() const { return firstDivergence; }
	int32_t GetRefusedCount() const { return nRefused; }
	const CReplayFile &GetReplayFile() const { return replay; }
	NNet::IMultiplayer *GetConnection() const { return pConnection; }

	// Chunks 2 tracker, 3 clock, 4 segment time, 5 last CRC, 6 connection, 7
	// pending segments, 8 done counters, 9 player ids, 10 own index, 11
	// default mask, 12 world checksums, 13 object checksums, 14 check level,
	// 15 replay file. The class itself has no class id: a network game is
	// not restored from a saved game.
	int Serialize(IBinSaver &saver) override;

	// The events of the connection, one at a time (ProcessNetwork's body).
	void HandleEvent(NNet::CMultiplayerCommand *event);
	// Compares a CRC test message with the stored checksums of its segment,
	// or stores it when it is the first for that segment.
	void CheckCrc(int32_t segment, int32_t worldCRC, const nstl::vector<int32_t> &objectCRCs);

private:
	// Owned: the game runs on it, and the world's objects hold it only weakly.
	CObj<IRMVersionTracker> pTracker;
	STimeTicker clock;
	uint32_t nSegmentTime = 0;
	int32_t nLastCRC = 0;
	CObj<NNet::IMultiplayer> pConnection;
	nstl::list<SPendingSegment> pending;
	nstl::vector<int32_t> done;
	nstl::vector<int32_t> playerIds;
	int32_t nOwnIndex = 0;
	uint32_t nDefaultMask = 0;
	nstl::vector<int32_t> worldCRCs;
	nstl::vector<nstl::vector<int32_t>> objectCRCs;
	nstl::vector<uint8_t> worldCRCKnown; // per segment: whether worldCRCs holds one
	int32_t nCheckLevel = CRC_CHECK_OBJECTS;
	CReplayFile replay;
	CNetworkCommandRules rules;
	int32_t nSegmentsRun = 0;
	int32_t nDivergences = 0;
	nstl::string firstDivergence;
	int32_t nRefused = 0;

	// Player index of a client id; -1 for a client that is not a player.
	int FindPlayer(int32_t clientId) const;
	int PlayerCount() const { return int(playerIds.size()); }
	// Null for a segment that ran already.
	SPendingSegment *FindOrCreateSegment(int32_t number);
	bool IsSegmentReady(const SPendingSegment &segment) const;
	void RunReadySegments();
	void OnSegmentDone(int player);
	void OnClientLeft(int player);
	// The command a received record holds, read now; null (with a console
	// line) when it cannot be read.
	CObj<CWorldCmd> ReadReceived(CReceivedCommand *received);
	// The refusal that takes a refused command's place in its segment.
	CObj<CWorldCmd> MakeRefusal(CWorldCmd *command, int player, ECommandVerdict verdict);
	void ReportDivergence(int32_t segment, const char *what, int32_t index, int32_t stored, int32_t received);
};

CMultiPlayerTransceiver *CreateMultiPlayerTransceiver(const SReplayFileState &replayState, IRMVersionTracker *tracker,
	NNet::IMultiplayer *connection, const nstl::vector<int32_t> &playerIds);

// The lock-step clock rate for the clock position and the ready segments ahead.
float GetLockStepRate(uint32_t clock, int readySegments);
} // namespace NWorld
