#include "net/multiplayer_transceiver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/console_buffer.h"
#include "main/game_messages.h"
#include "misc/class_registry.h"
#include "transport/command_class_ids.h"
#include "transport/command_records.h"
#include "transport/crc_test_cmd.h"
#include "transport/refused_cmd.h"
#include "transport/scenario_setup.h"
#include "transport/transceiver_common.h"
#include "world/advmap/adv_map_town_build_checks.h"

namespace NWorld
{
namespace
{
// Checksums older than this many segments behind the last one run are
// forgotten: a peer that lags further cannot be compared any more, and the
// tables stay small however long the game runs.
constexpr int32_t CRC_HISTORY_SEGMENTS = 64;
// A CRC test message may be at most this far ahead of the segments run here
// (a peer runs a segment only when this machine has closed it).
constexpr int32_t CRC_MAX_AHEAD = 64;
constexpr int MAX_PLAYERS = 31;
// How far (in segments) another player's segment ends may run ahead of the
// segments run here.
constexpr int32_t MAX_SEGMENTS_AHEAD = 64;

// The first divergences are each reported in full; after them one line in so
// many, which repeats the first report: once a game has gone apart every
// later segment differs too, and a line for each would push the report that
// says where it began out of the console.
constexpr int32_t DIVERGENCES_IN_FULL = 16;
constexpr int32_t DIVERGENCES_PER_SUMMARY = 100;

void WriteConsole(const char *text, uint32_t colour)
{
	if (IConsoleBuffer *console = GetConsoleBuffer())
		console->WriteA(CONSOLE_CHANNEL_GENERAL, text, colour, true);
}

const char *CommandName(CObjectBase *command)
{
	const uint32_t classId = NClassRegistry::GetClassId(command);
	for (const SCommandClassId &entry : GetWorldCommandClassIds())
		if (entry.classId == classId)
			return entry.name;
	return "command";
}
} // namespace

float GetLockStepRate(uint32_t clock, int readySegments)
{
	float ready = 0.0f;
	for (int i = 0; i < readySegments; ++i)
		ready += 1.0f;
	const float v = 1.0f - float(clock % SEGMENT_LENGTH) * 0.005f + ready;
	if (v < 0.5f)
		return 0.0f;
	if (v < 1.0f)
		return v;
	if (v <= 2.0f)
		return 1.0f;
	return v - 1.0f;
}

CMultiPlayerTransceiver::CMultiPlayerTransceiver(const SReplayFileState &replayState, IRMVersionTracker *tracker,
	NNet::IMultiplayer *connection, const nstl::vector<int32_t> &players)
	: pTracker(tracker), pConnection(connection), playerIds(players), replay(replayState)
{
	if (int(playerIds.size()) > MAX_PLAYERS)
		playerIds.resize(MAX_PLAYERS);
	clock.Init();
	nLastCRC = CommitSegmentEnd(pTracker);
	// A game without players still fills its own segments in slot 0.
	done.resize(std::max(size_t(1), playerIds.size()), 0);
	const int own = pConnection ? FindPlayer(pConnection->GetOwnId()) : -1;
	nOwnIndex = own < 0 ? 0 : own;
	nDefaultMask = (1u << playerIds.size()) - 1;
	FindOrCreateSegment(0);
	SetNetworkGame(true);
}

CMultiPlayerTransceiver *CreateMultiPlayerTransceiver(const SReplayFileState &replayState, IRMVersionTracker *tracker,
	NNet::IMultiplayer *connection, const nstl::vector<int32_t> &playerIds)
{
	return new CMultiPlayerTransceiver(replayState, tracker, connection, playerIds);
}

int CMultiPlayerTransceiver::FindPlayer(int32_t clientId) const
{
	for (int i = 0; i < PlayerCount(); ++i)
		if (playerIds[i] == clientId)
			return i;
	return -1;
}

SPendingSegment *CMultiPlayerTransceiver::FindOrCreateSegment(int32_t number)
{
	// A segment that ran already (only a player that left, and so was not
	// waited for, can still be behind it): nothing may be added to it.
	if (!pending.empty() && number < pending.front().nNumber)
		return nullptr;
	if (pending.empty() && number < nSegmentsRun)
		return nullptr;
	for (SPendingSegment &segment : pending)
		if (segment.nNumber == number)
			return &segment;
	// Segments are numbered contiguously: the missing ones in between are made too.
	for (int32_t next = pending.empty() ? number : pending.back().nNumber + 1; next <= number; ++next)
	{
		pending.push_back(SPendingSegment());
		SPendingSegment &segment = pending.back();
		segment.nNumber = next;
		segment.commands.resize(done.size());
		segment.nAwaited = nDefaultMask;
	}
	return &pending.back();
}

bool CMultiPlayerTransceiver::IsSegmentReady(const SPendingSegment &segment) const
{
	for (int i = 0; i < PlayerCount(); ++i)
		if ((segment.nAwaited & (1u << i)) != 0 && done[i] <= segment.nNumber)
			return false;
	return true;
}

void CMultiPlayerTransceiver::AddCommand(CWorldCmd *command)
{
	if (command == nullptr)
		return;
	const CObj<CWorldCmd> held(command);
	// A command the network cannot carry would run here alone: refused
	// before it enters the segment, so every machine runs the same ones.
	if (IAICmdsAutoMagic *factory = replay.GetState().pFactory)
	{
		CMemoryStream record;
		WriteCommand(&record, command, factory);
		if (record.GetSize() + 1 > NNet::MAX_GAME_MESSAGE_BYTES)
		{
			++nRefused;
			char text[160];
			std::snprintf(text, sizeof(text), "%s refused: %d bytes, too large for the network", CommandName(command),
				int(record.GetSize()));
			WriteConsole(text, CONSOLE_RED);
			return;
		}
	}
	if (SPendingSegment *segment = FindOrCreateSegment(done[nOwnIndex]))
		segment->commands[nOwnIndex].push_back(held);
	if (pConnection)
		pConnection->QueueCommand(command);
}

bool CMultiPlayerTransceiver::ExecuteNow(CWorldCmd *command) { return TrialExecute(pTracker, command); }

void CMultiPlayerTransceiver::ProcessNetwork()
{
	if (!pConnection)
		return;
	pConnection->Tick();
	while (CObj<NNet::CMultiplayerCommand> event = pConnection->Poll())
		HandleEvent(event);
}

void CMultiPlayerTransceiver::HandleEvent(NNet::CMultiplayerCommand *event)
{
	if (event == nullptr)
		return;
	// Only the players of this game speak in it; anything else is dropped.
	const int player = FindPlayer(event->nClient);
	if (player < 0 && event->nKind != NNet::MP_EVENT_NEW_CLIENT)
		return;
	switch (event->nKind)
	{
	case NNet::MP_EVENT_SEGMENT_DONE:
		OnSegmentDone(player);
		break;
	case NNet::MP_EVENT_CLIENT_LEFT:
	{
		char text[96];
		std::snprintf(text, sizeof(text), "player %d (client %d) left the game", player + 1, int(event->nClient));
		WriteConsole(text, CONSOLE_YELLOW);
		NInput::PostEvent(PLAYER_LEFT_MESSAGE, player + 1, event->nClient);
		OnClientLeft(player);
		break;
	}
	case NNet::MP_EVENT_OBJECT:
		if (CWorldCmd *command = dynamic_cast<CWorldCmd *>(event->pObject.GetPtr()))
		{
			CWorldCmd *waiting = command;
			if (event->record.GetSize() > 0 && replay.GetState().pFactory)
				waiting = new CReceivedCommand(event->record);
			const CObj<CWorldCmd> held(waiting);
			if (SPendingSegment *segment = FindOrCreateSegment(done[player]))
				segment->commands[player].push_back(held);
		}
		else if (CCrcTestCmd *crc = dynamic_cast<CCrcTestCmd *>(event->pObject.GetPtr()))
			CheckCrc(crc->nSegment, crc->nWorldCRC, crc->objectCRCs);
		break;
	default:
		break;
	}
}

void CMultiPlayerTransceiver::RunSegment()
{
	pTracker->CommitVersion();
	if (pConnection)
		pConnection->Flush();
	++done[nOwnIndex];
	FindOrCreateSegment(done[nOwnIndex]);
	RunReadySegments();
	nSegmentTime += SEGMENT_LENGTH;
}

void CMultiPlayerTransceiver::RunReadySegments()
{
	while (!pending.empty())
	{
		SPendingSegment &segment = pending.front();
		const int32_t number = segment.nNumber;
		if (uint32_t(number) * SEGMENT_LENGTH > ReadClock(&clock) || !IsSegmentReady(segment))
			return;
		SetGameFloatingPointMode();
		nstl::vector<CObj<CWorldCmd>> commands;
		for (size_t player = 0; player < segment.commands.size(); ++player)
			for (CObj<CWorldCmd> command : segment.commands[player])
			{
				if (CReceivedCommand *received = dynamic_cast<CReceivedCommand *>(command.GetPtr()))
				{
					command = ReadReceived(received);
					if (!command)
						continue;
				}
				// Every machine judges every player's commands alike, so a
				// refusal keeps the machines equal. The refused command stays
				// in the segment as a refusal that changes nothing: the replay
				// keeps what was sent and still runs what the game ran.
				const ECommandVerdict verdict = rules.Judge(command, int(player), number);
				if (verdict == COMMAND_ALLOWED)
				{
					commands.push_back(command);
					continue;
				}
				commands.push_back(MakeRefusal(command, int(player), verdict));
				++nRefused;
				char text[160];
				std::snprintf(text, sizeof(text), "%s of player %d refused: %s", CommandName(command), int(player) + 1,
					verdict == COMMAND_CHEAT ? "cheats are off in a network game" : "it acts for another player");
				WriteConsole(text, CONSOLE_RED);
			}
		nLastCRC = RunWorldSegment(pTracker, [this, &commands](int32_t worldCRC) {
			RecordReplaySegment(&replay, commands, worldCRC);
			return commands;
		});
		pending.pop_front();
		++nSegmentsRun;
		if (nCheckLevel >= CRC_CHECK_WORLD)
		{
			CObj<CCrcTestCmd> crc = new CCrcTestCmd(number, nLastCRC, nstl::vector<int32_t>());
			if (nCheckLevel >= CRC_CHECK_OBJECTS)
			{
				pTracker->GetObjectCRCs(&crc->objectCRCs);
				if (int(crc->objectCRCs.size()) > MAX_CRC_OBJECTS)
					crc->objectCRCs.resize(MAX_CRC_OBJECTS);
			}
			CheckCrc(number, nLastCRC, crc->objectCRCs);
			if (pConnection)
				pConnection->QueueCommand(crc);
		}
		if (pending.empty())
			FindOrCreateSegment(number + 1);
	}
}

CObj<CWorldCmd> CMultiPlayerTransceiver::MakeRefusal(CWorldCmd *command, int player, ECommandVerdict verdict)
{
	// Without a replay factory (a game that records nothing) the refusal
	// carries no record.
	CMemoryStream record;
	if (replay.GetState().pFactory)
		WriteCommand(&record, command, replay.GetState().pFactory);
	nstl::vector<uint8_t> bytes(size_t(record.GetSize()));
	if (!bytes.empty())
		std::memcpy(bytes.data(), record.GetBuffer(), bytes.size());
	const int32_t reason = verdict == COMMAND_CHEAT ? CRefusedCmd::REASON_CHEAT : CRefusedCmd::REASON_OTHER_PLAYER;
	return new CRefusedCmd(int32_t(player), reason, bytes);
}

CObj<CWorldCmd> CMultiPlayerTransceiver::ReadReceived(CReceivedCommand *received)
{
	try
	{
		received->record.Seek(0);
		CObj<CObjectBase> object = ReadCommand(&received->record, replay.GetState().pFactory);
		return CObj<CWorldCmd>(dynamic_cast<CWorldCmd *>(object.GetPtr()));
	}
	catch (const SFileIOError &error)
	{
		WriteConsole(("received command not readable: " + error.szMessage).c_str(), CONSOLE_RED);
	}
	return nullptr;
}

void CMultiPlayerTransceiver::AdvanceClock(bool running, uint32_t now)
{
	int ready = 0;
	for (const SPendingSegment &segment : pending)
	{
		if (!IsSegmentReady(segment))
			break;
		++ready;
	}
	const float rate = running ? GetLockStepRate(ReadClock(&clock), ready) : 0.0f;
	clock.Advance(rate, now);
	RunReadySegments();
}

bool CMultiPlayerTransceiver::CanRunSegment(uint32_t *end)
{
	if (nSegmentTime >= ReadClock(&clock) + NETWORK_LOOKAHEAD)
		return false;
	*end = nSegmentTime + SEGMENT_LENGTH;
	return true;
}

uint32_t CMultiPlayerTransceiver::GetDisplayTime() { return ReadClock(&clock) - NETWORK_LOOKAHEAD; }

void CMultiPlayerTransceiver::OnSegmentDone(int player)
{
	// A player cannot close segments this far ahead of the game: it waits for
	// the others long before. Past that the segment ends are hostile or
	// damaged and would make pending segments without end.
	if (done[player] >= nSegmentsRun + MAX_SEGMENTS_AHEAD)
		return;
	++done[player];
	FindOrCreateSegment(done[player]);
	RunReadySegments();
}

bool CMultiPlayerTransceiver::PlaysForLeftPlayer(IPlayer *player) const
{
	if (done.empty())
		return false;
	const int32_t filling = done[size_t(nOwnIndex)];
	const int index = rules.FindPlayer(player);
	return index != nOwnIndex && rules.HasLeft(index, filling) && rules.GetStandIn(filling) == nOwnIndex;
}

void CMultiPlayerTransceiver::OnClientLeft(int player)
{
	const uint32_t bit = 1u << player;
	nDefaultMask &= ~bit;
	// From its first segment not closed on, the player is played here or
	// on another machine that is still there (see network_command_rules.h).
	rules.SetPlayerLeft(player, done[player]);
	for (SPendingSegment &segment : pending)
		if (segment.nNumber >= done[player])
			segment.nAwaited &= ~bit;
	RunReadySegments();
}

void CMultiPlayerTransceiver::ReportDivergence(
	int32_t segment, const char *what, int32_t index, int32_t stored, int32_t received)
{
	++nDivergences;
	char text[192];
	if (index >= 0)
		std::snprintf(text, sizeof(text), "network game diverged at segment %d: %s %d CRC 0x%08X against 0x%08X",
			int(segment), what, int(index), unsigned(stored), unsigned(received));
	else
		std::snprintf(text, sizeof(text), "network game diverged at segment %d: %s CRC 0x%08X against 0x%08X",
			int(segment), what, unsigned(stored), unsigned(received));
	if (nDivergences == 1)
		firstDivergence = text;
	if (nDivergences <= DIVERGENCES_IN_FULL)
		WriteConsole(text, CONSOLE_RED);
	else if ((nDivergences - DIVERGENCES_IN_FULL) % DIVERGENCES_PER_SUMMARY == 0)
	{
		char summary[320];
		std::snprintf(summary, sizeof(summary), "network game still diverging: %d divergences, the last at segment %d; %s",
			int(nDivergences), int(segment), firstDivergence.c_str());
		WriteConsole(summary, CONSOLE_RED);
	}
}

void CMultiPlayerTransceiver::CheckCrc(int32_t segment, int32_t worldCRC, const nstl::vector<int32_t> &crcs)
{
	// Out of the window that can still be compared (or a hostile number that
	// would make the tables grow without end): dropped.
	if (segment < nSegmentsRun - CRC_HISTORY_SEGMENTS || segment > nSegmentsRun + CRC_MAX_AHEAD || segment < 0)
		return;
	const size_t at = size_t(segment);
	// Entries that fell out of the window give their memory back.
	const int32_t forget = nSegmentsRun - CRC_HISTORY_SEGMENTS - 1;
	if (forget >= 0 && size_t(forget) < objectCRCs.size())
		objectCRCs[size_t(forget)] = nstl::vector<int32_t>();
	bool diverged = false;
	if (nCheckLevel >= CRC_CHECK_OBJECTS && !crcs.empty())
	{
		if (objectCRCs.size() > at && !objectCRCs[at].empty())
		{
			const nstl::vector<int32_t> &stored = objectCRCs[at];
			const size_t shorter = std::min(stored.size(), crcs.size());
			for (size_t i = 0; i < shorter && !diverged; ++i)
				if (stored[i] != crcs[i])
				{
					ReportDivergence(segment, "object", int32_t(i), stored[i], crcs[i]);
					diverged = true;
				}
		}
		else
		{
			if (objectCRCs.size() <= at)
				objectCRCs.resize(at + 1);
			objectCRCs[at] = crcs;
		}
	}
	if (nCheckLevel >= CRC_CHECK_WORLD)
	{
		if (worldCRCs.size() <= at)
		{
			worldCRCs.resize(at + 1, 0);
			worldCRCKnown.resize(at + 1, 0);
		}
		if (!worldCRCKnown[at])
		{
			worldCRCs[at] = worldCRC;
			worldCRCKnown[at] = 1;
		}
		else if (worldCRCs[at] != worldCRC && !diverged)
			ReportDivergence(segment, "world", -1, worldCRCs[at], worldCRC);
	}
}

int SPendingSegment::Serialize(IBinSaver &saver)
{
	saver.Add(1, &nNumber);
	saver.Add(2, &commands);
	saver.Add(3, &nAwaited);
	return 0;
}

int CMultiPlayerTransceiver::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &pTracker);
	SerializeClock(saver, 3, &clock);
	saver.Add(4, &nSegmentTime);
	saver.Add(5, &nLastCRC);
	saver.AddObj(6, &pConnection);
	saver.Add(7, &pending);
	saver.Add(8, &done);
	saver.Add(9, &playerIds);
	saver.Add(10, &nOwnIndex);
	saver.Add(11, &nDefaultMask);
	saver.Add(12, &worldCRCs);
	saver.Add(13, &objectCRCs);
	saver.Add(14, &nCheckLevel);
	saver.AddStruct(15, &replay);
	return 0;
}
} // namespace NWorld
