#pragma once
// The replay file: every executed segment of a game, so that the game can be
// played back and compared checksum for checksum. The file is a sequence of
// records, each an int32 byte length and that many bytes (little-endian, no
// header, no trailer):
//   1        the game id (16 bytes, a GUID made when the file is created)
//   2        the start parameters (NUI::CMPStart) as a command record
//   3 and on one per segment: int32 command count, int32 world checksum taken
//            before the segment ran, then the command records
//
// A CReplayFile keeps a copy of everything it wrote (or read from offset 0):
// when the file changed behind its back (a newer game recreated it) its next
// append writes the whole copy again, so the file always matches the history
// of the game that writes it. Two writers on one name never hold the file open
// together: opening one closes the other, which reopens on its next use.
#include <cstdint>

#include "fileio/data_stream.h"
#include "fileio/data_stream_interface.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "transport/command_factory.h"
#include "world/state/world_cmd.h"

namespace NWorld
{

constexpr int GAME_ID_SIZE = 16;

struct SReplayFileState
{
	CObj<IAICmdsAutoMagic> pFactory; // codes the commands of segment records
	nstl::string szFileName;
	// Offset of the next record to read, or the end of the last one written.
	int32_t nPosition = 0;
	CMemoryStream contents;
	uint8_t gameId[GAME_ID_SIZE] = {};
	// Not saved. A replay being played, and a restored state naming any file
	// but the one the game writes, only read: appending to them is refused.
	bool bReadOnly = false;

	// Chunk 2 factory, 3 file name, 4 position, 5 contents, 6 game id.
	int Serialize(IBinSaver &saver);
};

class CReplayFile
{
public:
	CReplayFile() = default;
	explicit CReplayFile(const SReplayFileState &state) { SetState(state); }
	CReplayFile(const CReplayFile &) = delete;
	CReplayFile &operator=(const CReplayFile &) = delete;
	~CReplayFile();

	void SetState(const SReplayFileState &state);
	const SReplayFileState &GetState() const { return state; }
	// Closes the file; it reopens on the next use.
	void Close();
	bool IsOpen() const { return IsValid(pFile); }
	// From now on nothing is written and nothing is left to read.
	void StopRecording();
	// From now on the file is only read (a replay being played).
	void KeepReadOnly();

	// Chunk 2 the state, nested.
	int Serialize(IBinSaver &saver);

private:
	friend void AppendReplayRecord(CReplayFile *file, CMemoryStream *record);
	friend bool ReadReplayRecord(CReplayFile *file, CMemoryStream *record);

	SReplayFileState state;
	CObj<IDataStream> pFile;

	void EnsureOpen(bool truncate);
	bool FileStartsWithGameId();
	void WriteAt(int position, const void *data, int size);
};

// "..\Profiles\": the folder of the replay files, next to the program's folder.
const char *GetProfileFolder();
// "..\Profiles\current.replay": the one file a game records into.
nstl::string GetRecordedReplayName();

// Appends one record (int32 length, then the bytes); raises SFileIOError
// ("error opening file <name>", "write error").
void AppendReplayRecord(CReplayFile *file, CMemoryStream *record);
// The next record, positioned at 0; false at the end of the file or for an
// empty file name. A record cut short raises SFileIOError("read error").
bool ReadReplayRecord(CReplayFile *file, CMemoryStream *record);
// One record holding one command record.
void WriteObjectRecord(CReplayFile *file, CObjectBase *object);
// The object of the next record (the caller takes the first reference), or
// null at the end of the file.
CObjectBase *ReadObjectRecord(CReplayFile *file);
// Records 1 and 2: the game id, which is not compared with anything, and the
// start parameters' object (the caller takes the first reference), or null
// when the file ends before them. A damaged record raises SFileIOError.
CObjectBase *ReadReplayStart(CReplayFile *file);
// Appends a segment record; nothing for an empty file name.
void WriteReplaySegment(CReplayFile *file, const nstl::vector<CObj<CWorldCmd>> &commands, int32_t checksum);
// WriteReplaySegment for the transceivers: a file that cannot be opened or
// written is reported once on the console, and the game goes on unrecorded.
void RecordReplaySegment(CReplayFile *file, const nstl::vector<CObj<CWorldCmd>> &commands, int32_t checksum);
// The next segment record; objects that are not world commands are dropped.
// False at the end of the file or for an empty file name.
bool ReadReplaySegment(CReplayFile *file, nstl::vector<CObj<CWorldCmd>> *commands, int32_t *checksum);
// Makes the profile's "current.replay" afresh with records 1 and 2, and
// gives the state a transceiver continues writing from. A file that cannot be
// made is reported on the console and gives a state that records nothing.
void CreateReplayFile(SReplayFileState *state, IAICmdsAutoMagic *factory, CObjectBase *startParameters);
} // namespace NWorld
