/*
 * Stores a replay as a chain of records, each a 4-byte length followed by that many bytes: the
 * game id, the start parameters, then one record per segment. The state keeps all bytes in memory
 * beside the file, so a file that was replaced or cut can be written again in full. Reading and
 * appending share one position, the offset of the next record. An empty file name means that
 * nothing is recorded or read. Failures are thrown as SFileIOError; while recording a game they
 * are caught, and the game goes on without its replay.
 */
#include "transport/replay_file.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "fileio/bin_saver.h"
#include "fileio/data_storage.h"
#include "fileio/file_paths.h"
#include "fileio/memory_stream_chunk.h"
#include "platform/guid.h"
#include "transport/command_records.h"
#include "world/state/world_cmd.h"

namespace NWorld
{
namespace
{
const char REPLAY_FILE_NAME[] = "current.replay";
// A segment record's command count can be no more than its bytes allow: a
// command record takes at least its class id.
constexpr int MIN_COMMAND_RECORD_BYTES = 4;

// The replay files that hold their file open.
std::vector<CReplayFile *> &OpenReplayFiles()
{
	// Holds plain pointers without ownership. Close takes an entry out and the destructor calls
	// Close, so an entry does not outlive its object.
	static std::vector<CReplayFile *> files;
	return files;
}

void ForgetOpenFile(CReplayFile *file)
{
	std::vector<CReplayFile *> &files = OpenReplayFiles();
	// Does nothing for a file that is not listed, so callers need not check first.
	files.erase(std::remove(files.begin(), files.end(), file), files.end());
}

void ReportNotRecorded(const nstl::string &name, const SFileIOError &error)
{
	const std::string line = std::string("replay file ") + name.c_str() + ": " + error.what() + ", the game is not recorded";
	if (IConsoleBuffer *console = GetConsoleBuffer())
		console->WriteA(CONSOLE_CHANNEL_GENERAL, line.c_str(), CONSOLE_RED, true);
}

void ReportRefusedName(const nstl::string &name)
{
	const std::string line = std::string("replay file ") + name.c_str() + ": outside the replay folder, the game is not recorded";
	if (IConsoleBuffer *console = GetConsoleBuffer())
		console->WriteA(CONSOLE_CHANNEL_GENERAL, line.c_str(), CONSOLE_RED, true);
}

void ReadFully(IDataStream *file, void *data, int size)
{
	// Fewer bytes than asked for count as an error. Size 0 never touches the stream, which lets
	// empty records through.
	if (size > 0 && file->Read(data, size) != size)
		throw SFileIOError("read error");
}
} // namespace

int SReplayFileState::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &pFactory);
	saver.AddString(3, &szFileName);
	// A saved game is outside input, and a file the game records into is
	// deleted and rewritten: a name outside the replay folder is dropped, and
	// any other name than the one the game records into is only read, so the
	// restored game never writes a file the save chose (a profile's start-up
	// configuration).
	if (saver.IsReading())
	{
		if (!szFileName.empty() && !NFile::IsFileInFolder(szFileName, GetProfileFolder()))
		{
			ReportRefusedName(szFileName);
			szFileName.clear();
		}
		// The flag has no chunk of its own; it is worked out from the name on each load.
		bReadOnly = !szFileName.empty() && szFileName != GetRecordedReplayName();
	}
	saver.Add(4, &nPosition);
	SerializeMemoryStream(saver, 5, &contents);
	saver.DataChunk(6, gameId, GAME_ID_SIZE, 1);
	return 0;
}

CReplayFile::~CReplayFile() { Close(); }

void CReplayFile::SetState(const SReplayFileState &newState)
{
	state.pFactory = newState.pFactory;
	state.szFileName = newState.szFileName;
	state.nPosition = newState.nPosition;
	state.contents = newState.contents;
	std::memcpy(state.gameId, newState.gameId, GAME_ID_SIZE);
	state.bReadOnly = newState.bReadOnly;
}

void CReplayFile::KeepReadOnly()
{
	// A file open for writing has to be closed so that the next use opens it for reading; one
	// already opened for reading can stay.
	if (!state.bReadOnly)
		Close();
	state.bReadOnly = true;
}

void CReplayFile::Close()
{
	// Repeated calls are fine: the entry is then gone and there is no valid stream left to flush.
	ForgetOpenFile(this);
	if (IsValid(pFile))
		pFile->Flush();
	pFile.Reset();
}

void CReplayFile::StopRecording()
{
	// Closed before the name goes, since the open stream belongs to that name.
	Close();
	state.szFileName.clear();
}

int CReplayFile::Serialize(IBinSaver &saver)
{
	// Loading replaces the name and position, and a stream left open would still belong to the old
	// ones.
	if (saver.IsReading())
		Close();
	saver.AddStruct(2, &state);
	return 0;
}

void CReplayFile::EnsureOpen(bool truncate)
{
	// An open file is returned to as it is, even when truncation is asked for. A caller that wants
	// it emptied must close it first.
	if (IsValid(pFile))
		return;
	// The stream may have become invalid while this object was still listed; without this it would
	// be entered twice.
	ForgetOpenFile(this);
	// One file is never open twice: the other writer reopens on its next use.
	const std::vector<CReplayFile *> others = OpenReplayFiles();
	// Runs over a copy, because Close erases from the shared list and would invalidate the
	// iteration.
	for (CReplayFile *other : others)
		if (other->state.szFileName == state.szFileName)
			other->Close();
	const char *name = state.szFileName.c_str();
	// Tested before the deletion below, so a file that is only read is not removed here.
	if (state.bReadOnly && truncate)
		throw SFileIOError("the file is only read");
	if (truncate)
		NFile::Delete(state.szFileName);
	pFile = state.bReadOnly ? NFile::OpenRead(name, 0) : NFile::OpenReadWrite(name, 0);
	if (!IsValid(pFile))
	{
		pFile.Reset();
		throw SFileIOError(std::string("error opening file ") + name);
	}
	OpenReplayFiles().push_back(this);
}

// Tells whether the file on disk belongs to this game by comparing its first record, length and
// id, with the id in the state. The read moves the stream's position, so users seek before their
// own access.
bool CReplayFile::FileStartsWithGameId()
{
	if (pFile->GetSize() < 4 + GAME_ID_SIZE)
		return false;
	uint8_t head[4 + GAME_ID_SIZE];
	pFile->Seek(0, SEEK_FROM_START);
	if (pFile->Read(head, sizeof(head)) != int(sizeof(head)))
		return false;
	// Put together byte by byte, lowest first, so the result does not depend on the machine's byte
	// order.
	const uint32_t length = uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 | uint32_t(head[3]) << 24;
	return length == GAME_ID_SIZE && std::memcmp(head + 4, state.gameId, GAME_ID_SIZE) == 0;
}

void CReplayFile::WriteAt(int position, const void *data, int size)
{
	if (pFile->Seek(position, SEEK_FROM_START) != position || (size > 0 && pFile->Write(data, size) != size))
		throw SFileIOError("write error");
}

const char *GetProfileFolder() { return "..\\Profiles\\"; }

nstl::string GetRecordedReplayName() { return nstl::string(GetProfileFolder()) + REPLAY_FILE_NAME; }

void AppendReplayRecord(CReplayFile *file, CMemoryStream *record)
{
	SReplayFileState &state = file->state;
	if (state.bReadOnly)
		throw SFileIOError("the file is only read");
	// Position 0 means that this state has written nothing yet, so whatever lies under the name is
	// discarded.
	const bool truncate = state.nPosition == 0;
	file->EnsureOpen(truncate);
	CMemoryStream &contents = state.contents;
	// Has to be worked out before the new record joins the contents, as it compares the file with
	// what was written so far. If memory holds 120 bytes and the file has 120 and the right id,
	// the record is appended; if another game left 300 bytes there, everything is written anew.
	const bool rewrite = truncate || file->pFile->GetSize() != contents.GetSize() || !file->FileStartsWithGameId();

	const int length = record->GetSize();
	// Length and data are joined first, so that the memory copy and the file receive the same
	// bytes.
	CMemoryStream framed;
	framed.WriteInt32(length);
	framed.Write(record->GetBuffer(), length);
	// The stream may stand anywhere after earlier use; without the seek the record could overwrite
	// older ones.
	contents.Seek(contents.GetSize());
	contents.Write(framed.GetBuffer(), framed.GetSize());

	if (rewrite)
	{
		// Made afresh: a longer file of another game must not keep its tail.
		if (!truncate)
		{
			// Needed because EnsureOpen leaves an open file alone and would not truncate it.
			file->Close();
			file->EnsureOpen(true);
		}
		file->WriteAt(0, contents.GetBuffer(), contents.GetSize());
		state.nPosition = contents.GetSize();
	}
	else
	{
		file->WriteAt(state.nPosition, framed.GetBuffer(), framed.GetSize());
		// A 30-byte record at position 20 takes 34 bytes with its length, so the next one starts
		// at 54.
		state.nPosition += framed.GetSize();
	}
	// Nothing more to flush: the file keeps no buffer of its own, so every
	// byte written is with the system already, where a reader of the file
	// finds it. Syncing it to the disk as well would wait for the disk once
	// per segment; the file is synced when it is closed.
}

bool ReadReplayRecord(CReplayFile *file, CMemoryStream *record)
{
	SReplayFileState &state = file->state;
	if (state.szFileName.empty())
		return false;
	file->EnsureOpen(false);
	IDataStream *stream = file->pFile;
	const int size = stream->GetSize();
	// Standing exactly at the end is the normal finish and answers false; a record that is only
	// partly there throws further down.
	if (state.nPosition < 0 || state.nPosition >= size)
		return false;
	// The first read also loads the whole file into the contents, so the state carries the
	// complete replay from then on.
	if (state.nPosition == 0)
	{
		state.contents.SetSize(size);
		stream->Seek(0, SEEK_FROM_START);
		ReadFully(stream, state.contents.GetBuffer(), size);
	}
	stream->Seek(state.nPosition, SEEK_FROM_START);
	uint8_t head[4];
	if (size - state.nPosition < 4)
		throw SFileIOError("read error");
	ReadFully(stream, head, 4);
	const int32_t length = int32_t(uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 | uint32_t(head[3]) << 24);
	// The length is compared with what is left rather than added to the position, which could
	// overflow. In a file of 100 bytes at position 60, at most 36 are accepted.
	if (length < 0 || length > size - state.nPosition - 4)
		throw SFileIOError("read error");
	record->SetSize(length);
	ReadFully(stream, record->GetBuffer(), length);
	record->Seek(0);
	// Moved only after a complete read, so after an error the position still points at the record
	// that failed.
	state.nPosition += 4 + length;
	return true;
}

void WriteObjectRecord(CReplayFile *file, CObjectBase *object)
{
	CMemoryStream record;
	WriteCommand(&record, object, file->GetState().pFactory);
	AppendReplayRecord(file, &record);
}

CObjectBase *ReadObjectRecord(CReplayFile *file)
{
	CMemoryStream record;
	// An empty record answers null just like the end of the file; callers cannot tell them apart.
	if (!ReadReplayRecord(file, &record) || record.GetSize() == 0)
		return nullptr;
	return ReadCommand(&record, file->GetState().pFactory);
}

CObjectBase *ReadReplayStart(CReplayFile *file)
{
	CMemoryStream gameId;
	// The id is read only to step over it; the start parameters are the record behind it.
	if (!ReadReplayRecord(file, &gameId))
		return nullptr;
	return ReadObjectRecord(file);
}

void WriteReplaySegment(CReplayFile *file, const nstl::vector<CObj<CWorldCmd>> &commands, int32_t checksum)
{
	if (file->GetState().szFileName.empty())
		return;
	CMemoryStream record;
	// Count and checksum come first, so a segment without commands still makes a record of 8
	// bytes.
	record.WriteInt32(int32_t(commands.size()));
	record.WriteInt32(checksum);
	for (const CObj<CWorldCmd> &command : commands)
		WriteCommand(&record, command, file->GetState().pFactory);
	AppendReplayRecord(file, &record);
}

void RecordReplaySegment(CReplayFile *file, const nstl::vector<CObj<CWorldCmd>> &commands, int32_t checksum)
{
	try
	{
		WriteReplaySegment(file, commands, checksum);
	}
	catch (const SFileIOError &error)
	{
		// The name is reported before StopRecording clears it. Later segments then return at once
		// on the empty name, so the player sees the message once.
		ReportNotRecorded(file->GetState().szFileName, error);
		file->StopRecording();
	}
}

bool ReadReplaySegment(CReplayFile *file, nstl::vector<CObj<CWorldCmd>> *commands, int32_t *checksum)
{
	if (file->GetState().szFileName.empty())
		return false;
	CMemoryStream record;
	if (!ReadReplayRecord(file, &record) || record.GetSize() == 0)
		return false;
	if (record.GetSize() < 8)
		throw SFileIOError("read error");
	const int32_t count = record.ReadInt32();
	*checksum = record.ReadInt32();
	// Checked before the loop so that a damaged count cannot start a huge one. With 32 bytes left,
	// at most 8 commands pass; the product is 64 bits wide because a count of 2,000,000,000 would
	// overflow 32.
	if (count < 0 || int64_t(count) * MIN_COMMAND_RECORD_BYTES > record.GetSize() - record.GetPosition())
		throw SFileIOError("count larger than the bytes left");
	commands->clear();
	for (int32_t i = 0; i < count; ++i)
	{
		CObj<CObjectBase> object = ReadCommand(&record, file->GetState().pFactory);
		// Objects of other classes are dropped and released by their holder, so the list can end
		// up shorter than the count.
		if (CWorldCmd *command = dynamic_cast<CWorldCmd *>(object.GetPtr()))
			commands->push_back(command);
	}
	return true;
}

void CreateReplayFile(SReplayFileState *state, IAICmdsAutoMagic *factory, CObjectBase *startParameters)
{
	SReplayFileState fresh;
	fresh.pFactory = factory;
	fresh.szFileName = GetRecordedReplayName();
	NFile::Delete(fresh.szFileName);
	NPlatform::SGuid guid;
	NPlatform::CreateGuid(&guid);
	CMemoryStream id;
	// Written field by field as 4 + 2 + 2 + 8 = 16 bytes, which fixes the layout of the id. Its
	// record takes 20 bytes, and the start parameters follow at offset 20.
	id.WriteUInt32(guid.Data1);
	id.WriteUInt16(guid.Data2);
	id.WriteUInt16(guid.Data3);
	id.Write(guid.Data4, 8);
	std::memcpy(fresh.gameId, id.GetBuffer(), GAME_ID_SIZE);

	CReplayFile temporary(fresh);
	try
	{
		// The fresh state stands at position 0, so this first record creates the file; the second
		// is then appended to it.
		AppendReplayRecord(&temporary, &id);
		WriteObjectRecord(&temporary, startParameters);
	}
	catch (const SFileIOError &error)
	{
		// The game goes on without a replay: an empty name records nothing.
		ReportNotRecorded(fresh.szFileName, error);
		temporary.StopRecording();
	}
	// Copied after both outcomes: on success the position lies behind the two records, on failure
	// the name is empty. The temporary closes its file on return, and the next user of the state
	// opens it again.
	state->pFactory = temporary.GetState().pFactory;
	state->szFileName = temporary.GetState().szFileName;
	state->nPosition = temporary.GetState().nPosition;
	state->contents = temporary.GetState().contents;
	std::memcpy(state->gameId, temporary.GetState().gameId, GAME_ID_SIZE);
	state->bReadOnly = false;
}
} // namespace NWorld
