#include "main/saved_games.h"

#include <array>

#include "console/console_registry.h"
#include "console/console_stream.h"
#include "fileio/chunk_compressor.h"
#include "fileio/data_stream.h"
#include "fileio/file.h"
#include "fileio/file_paths.h"
#include "fileio/random_gen_seed.h"
#include "fileio/structure_saver.h"
#include "main/profiles.h"
#include "main/saved_singletons.h"
#include "main/screen_stack.h"
#include "misc/class_registry.h"
#include "misc/nstl/vector.h"
#include "misc/singletons.h"
#include "misc/string_utils.h"
#include "platform/file_replace.h"
#include "platform/path_translate.h"

REGISTER_CLASS(CLASS_ID_IC_SAVE, CICSave)
REGISTER_CLASS(CLASS_ID_IC_LOAD, CICLoad)
// The program's entry links this unit for its console commands and classes.
DEFINE_REGISTRATION_UNIT(SavedGames)

const char QUICK_SAVE_NAME[] = "quick";
const char SAVES_FOLDER[] = "Saves\\";
const char SAVE_FILE_EXTENSION[] = ".sav";

namespace
{
// Chunks of the saved-game body.
constexpr uint8_t CHUNK_SINGLETONS = 1;
constexpr uint8_t CHUNK_COMMANDS = 2;
constexpr uint8_t CHUNK_SCREENS = 3;
constexpr uint8_t CHUNK_INPUT_SWITCH = 4;
constexpr uint8_t CHUNK_RANDOM = 11;

// Top-level chunks of the serializer's file, as far as the load checks them.
constexpr uint8_t TOP_CHUNK_BODY = 1;
// The object table (0), the body (1) and the object data (2) are packed when
// the mark is there.
constexpr uint8_t TOP_CHUNK_OBJECT_DATA = 2;
constexpr uint8_t TOP_CHUNK_PACKED_MARK = 3;
constexpr uint8_t TOP_CHUNK_VERSION = 4;
constexpr uint8_t TOP_CHUNK_LAST_ID = 5;
// Written after the serializer's chunks: a CRC-32 of every byte before it.
// Saves written before it have none and are checked as before.
constexpr uint8_t TOP_CHUNK_CHECKSUM = 6;

TInputCommandMatcher inputCommandMatcher = nullptr;
TSavedGameNotice savedGameNotice = nullptr;

// The outcome before the player, where a screen shows it; a refusal also
// on the console. (A success adds no console line: the buffer is saved with
// the game, and a line at every save would grow each save by it.)
void Tell(const nstl::wstring &text, bool failed)
{
	if (failed)
		GetConsoleOut() << EConsoleColor::Red << text << CConsoleStream::EndLine;
	if (savedGameNotice != nullptr)
		savedGameNotice(text, failed);
}

// Names and paths go to the console as wide text: the stream drops narrow
// text too long for its conversion buffer, which left a very long refused
// name out of its own message.
nstl::wstring Shown(const nstl::string &text)
{
	return NStr::ToWideString(text);
}
// A path as the player's system writes it: the file layer's backslashes
// become the slashes of this platform.
nstl::wstring ShownPath(const nstl::string &path)
{
	nstl::wstring shown = Shown(path);
	for (char16_t &c : shown)
		if (c == u'\\')
			c = u'/';
	return shown;
}

// Every registered singleton, so the saver stores them by id.
TExternalObjects GetSingletonExternals()
{
	nstl::vector<int> ids;
	ListSingletonIds(&ids);
	TExternalObjects externals;
	for (int id : ids)
		externals.push_back(nstl::pair<int32_t, CObjectBase *>(id, GetSingleton(id)));
	return externals;
}

// The save name checked as a file name, so that the path cannot leave the
// Saves folder; the resolved folder is compared as well.
bool IsInsideFolder(const nstl::string &path, const nstl::string &folder)
{
	const nstl::string fullFolder = NFile::MakeFullPath(folder);
	const nstl::string fullPathFolder = NFile::MakeFullPath(NFile::GetFolder(path));
	return !fullFolder.empty() && NPlatform::NamesEqualNoCase(fullFolder.c_str(), fullPathFolder.c_str());
}

bool ReadWholeFile(const nstl::string &path, CMemoryStream *data)
{
	NFile::CFile file;
	if (!file.Open(path.c_str(), NFile::FILE_READ | NFile::FILE_SHARE_READ))
		return false;
	const int size = file.GetSize();
	if (size < 0)
		return false;
	data->SetSize(size);
	if (size > 0 && file.Read(data->GetBuffer(), size) != size)
		return false;
	data->Seek(0);
	return true;
}

// The old save stays whole until the new one is completely on the disk.
bool WriteWholeFile(const nstl::string &path, CMemoryStream &data)
{
	NFile::CreateDirectoryPath(NFile::GetFolder(path));
	const int size = data.GetSize();
	return size >= 0 && NPlatform::ReplaceFileContents(NFile::MakeFullPath(path).c_str(), data.GetBuffer(), size_t(size));
}

uint32_t GetUInt32(const uint8_t *bytes)
{
	return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
		(static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// CRC-32 with zlib's polynomial: damage the packed chunks still decode from
// is found by it.
uint32_t SaveChecksum(const uint8_t *bytes, int size)
{
	static const std::array<uint32_t, 256> table = [] {
		std::array<uint32_t, 256> made{};
		for (uint32_t i = 0; i < 256; ++i)
		{
			uint32_t c = i;
			for (int k = 0; k < 8; ++k)
				c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
			made[i] = c;
		}
		return made;
	}();
	uint32_t crc = 0xFFFFFFFFu;
	for (int i = 0; i < size; ++i)
		crc = table[(crc ^ bytes[i]) & 0xFFu] ^ (crc >> 8);
	return crc ^ 0xFFFFFFFFu;
}

void AppendChecksum(CMemoryStream *data)
{
	const uint32_t crc = SaveChecksum(reinterpret_cast<const uint8_t *>(data->GetBuffer()), data->GetSize());
	const uint8_t chunk[6] = {TOP_CHUNK_CHECKSUM, 4 << 1, static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8),
		static_cast<uint8_t>(crc >> 16), static_cast<uint8_t>(crc >> 24)};
	data->Seek(data->GetSize());
	data->Write(chunk, sizeof(chunk));
}

struct SChunkBytes
{
	const uint8_t *data;
	int size;
};

// Whether a packed chunk decodes as the serializer decodes it: a plausible
// unpacked size (the coder spends at least 19 bits on 226 bytes), then the
// whole stream.
bool Unpacks(const SChunkBytes &chunk)
{
	if (chunk.size < 4 || static_cast<uint64_t>(GetUInt32(chunk.data)) > static_cast<uint64_t>(chunk.size) * 96 + 256)
		return false;
	CMemoryStream source;
	source.Write(chunk.data, chunk.size);
	source.Seek(0);
	CMemoryStream target;
	try
	{
		CChunkCompressor().Decompress(source, target);
	}
	catch (const SFileIOError &)
	{
		return false;
	}
	return true;
}

// The serializer reads whatever it is given, filling gaps with zeros. A
// saved game must at least be a whole sequence of top-level chunks, with a
// version this program reads and a body, and its packed chunks must decode.
bool HasSaveFileLayout(const CMemoryStream &data, int size)
{
	const uint8_t *bytes = reinterpret_cast<const uint8_t *>(data.GetBuffer());
	bool hasBody = false;
	bool hasVersion = false;
	bool packed = false;
	nstl::vector<SChunkBytes> packedChunks;
	int pos = 0;
	while (pos < size)
	{
		if (size - pos < 2)
			return false;
		const uint8_t id = bytes[pos];
		uint32_t value = bytes[pos + 1];
		int header = 2;
		if (value & 1)
		{
			if (size - pos < 5)
				return false;
			value = GetUInt32(bytes + pos + 1);
			header = 5;
		}
		const int64_t length = value >> 1;
		if ((id > TOP_CHUNK_LAST_ID && id != TOP_CHUNK_CHECKSUM) || length > size - pos - header)
			return false;
		const uint8_t *payload = bytes + pos + header;
		if (id == TOP_CHUNK_CHECKSUM)
		{
			// The last chunk, over everything before it.
			if (length != 4 || pos + header + 4 != size || SaveChecksum(bytes, pos) != GetUInt32(payload))
				return false;
		}
		if (id == TOP_CHUNK_VERSION)
		{
			const int32_t version = length == 4 ? static_cast<int32_t>(GetUInt32(payload)) : 0;
			hasVersion = version >= 1 && version <= CStructureSaver::CURRENT_VERSION;
		}
		if (id == TOP_CHUNK_BODY)
			hasBody = length > 0;
		if (id == TOP_CHUNK_PACKED_MARK)
			packed = length > 0;
		if (id <= TOP_CHUNK_OBJECT_DATA && length > 0)
			packedChunks.push_back(SChunkBytes{payload, static_cast<int>(length)});
		pos += header + static_cast<int>(length);
	}
	if (!hasVersion || !hasBody)
		return false;
	// The serializer reads a packed chunk that does not decode as empty: a
	// game half read from it (objects without their contents) is no game to
	// go on with.
	for (const SChunkBytes &chunk : packedChunks)
		if (packed && !Unpacks(chunk))
			return false;
	return true;
}

bool HasChunk(IBinSaver &saver, uint8_t id)
{
	if (!saver.StartChunk(id, 1))
		return false;
	saver.FinishChunk();
	return true;
}

// What a load reads before it touches the running game: the body's parts are
// present and every saved screen came back as a sound screen. The lists are kept
// until the load is over, so the objects they hold stay alive in between.
struct SLoadedLists
{
	TInterfaceCommandQueue commands;
	TScreenList screens;
};

bool PreloadLists(IBinSaver &saver, SLoadedLists *lists)
{
	if (!HasChunk(saver, CHUNK_SINGLETONS) || !HasChunk(saver, CHUNK_COMMANDS) || !HasChunk(saver, CHUNK_SCREENS))
		return false;
	saver.Add(CHUNK_COMMANDS, &lists->commands);
	saver.Add(CHUNK_SCREENS, &lists->screens);
	for (const CObj<IInterfaceBase> &screen : lists->screens)
	{
		if (!IsValid(screen) || !screen->IsSoundAfterLoad())
			return false;
	}
	return true;
}

// A refused load lets go of everything the file made. Damaged keys can tie
// loaded objects into reference cycles that counted pointers never free: once
// the saver and the preloaded lists are gone, whatever is still valid is held
// only by such a cycle and its contents are destroyed.
void FreeRefusedLoad(CObj<IBinSaver> *saver, SLoadedLists *lists)
{
	nstl::vector<CPtr<CObjectBase>> loaded;
	if (const CStructureSaver *reader = dynamic_cast<const CStructureSaver *>(saver->GetPtr()))
		reader->GetLoadedObjects(&loaded);
	lists->commands.clear();
	lists->screens.clear();
	saver->Reset();
	for (const CPtr<CObjectBase> &obj : loaded)
		if (IsValid(obj))
			obj->ForceDestroyContents();
}

// The first console argument, or the quick save's name.
nstl::string GetSaveNameArgument(const nstl::vector<nstl::wstring> &args)
{
	if (args.empty())
		return QUICK_SAVE_NAME;
	nstl::string name;
	NStr::ToNarrow(name, args[0]);
	return name;
}

void LoadCommand(const nstl::string &, const nstl::vector<nstl::wstring> &args, void *)
{
	PushInterfaceCommand(NewCICLoad(GetSaveNameArgument(args)));
}

void SaveCommand(const nstl::string &, const nstl::vector<nstl::wstring> &args, void *)
{
	PushInterfaceCommand(NewCICSave(GetSaveNameArgument(args)));
}

void ExitCommand(const nstl::string &, const nstl::vector<nstl::wstring> &, void *)
{
	PushInterfaceCommand(new CICExitGame());
}

// The shell's subscriptions, newest first.
struct SShellSubscription
{
	const char *inputCommand;
	void (*queue)();
};

const SShellSubscription shellSubscriptions[] = {
	{"close_interface", [] { PushInterfaceCommand(NewCICCloseInterface()); }},
	{"load", [] { PushInterfaceCommand(NewCICLoad(QUICK_SAVE_NAME)); }},
	{"save", [] { PushInterfaceCommand(NewCICSave(QUICK_SAVE_NAME)); }},
	{"exit", [] { PushInterfaceCommand(new CICExitGame()); }},
};

const bool shellCommandsRegistered = (NGlobal::RegisterCommand("load", &LoadCommand, nullptr),
	NGlobal::RegisterCommand("save", &SaveCommand, nullptr), NGlobal::RegisterCommand("exit", &ExitCommand, nullptr),
	SetShellMessageHandler(&ProcessShellMessages), true);
} // namespace

nstl::string GetSaveFilePath(const nstl::string &name)
{
	(void)shellCommandsRegistered;
	if (!NFile::IsValidFileName(NStr::ToWideString(name)))
		return nstl::string();
	const nstl::string folder = GetCurrentProfileFolder() + SAVES_FOLDER;
	const nstl::string path = folder + name + SAVE_FILE_EXTENSION;
	return IsInsideFolder(path, folder) ? path : nstl::string();
}

void SerializeGameState(IBinSaver &saver)
{
	SerializeShares(saver);
	SerializeSingletons(CHUNK_SINGLETONS, saver);
	saver.Add(CHUNK_COMMANDS, &GetInterfaceCommandQueue());
	saver.Add(CHUNK_SCREENS, &GetScreenList());
	uint8_t inputSwitch = IsInputSwitchOn() ? 1 : 0;
	saver.DataChunk(CHUNK_INPUT_SWITCH, &inputSwitch, 1, 1);
	if (saver.IsReading())
		SetInputSwitch(inputSwitch != 0);
	SetGlobalRandom(CHUNK_RANDOM, saver);
}

void CICSaveBase::Exec()
{
	Progress(0);
	const nstl::string path = GetSaveFilePath(name);
	if (path.empty())
	{
		Tell(u"Invalid saved game name '" + Shown(name) + u"'", true);
		return;
	}
	CMemoryStream data;
	{
		// The saver writes everything when it is released.
		CObj<IBinSaver> saver = NewStructureSaver(&data, SAVER_WRITE_COMPRESSED, GetSingletonExternals());
		SerializeGameState(*saver);
	}
	AppendChecksum(&data);
	if (!WriteWholeFile(path, data))
	{
		Tell(u"Can't write saved game " + ShownPath(path), true);
		return;
	}
	Tell(u"Game saved: " + Shown(name), false);
	Progress(1);
}

void CICLoadBase::Exec()
{
	Progress(0);
	const nstl::string path = GetSaveFilePath(name);
	if (path.empty())
	{
		Tell(u"Invalid saved game name '" + Shown(name) + u"'", true);
		return;
	}
	CMemoryStream data;
	if (!ReadWholeFile(path, &data))
	{
		Tell(u"Can't open saved game " + ShownPath(path), true);
		return;
	}
	if (LoadSavedGame(data, path, [](int stage, void *command) { static_cast<CICLoadBase *>(command)->Progress(stage); }, this))
		Tell(u"Game loaded: " + Shown(name), false);
}

bool LoadSavedGame(CMemoryStream &data, const nstl::string &shownPath, void (*progress)(int stage, void *context), void *context)
{
	if (!HasSaveFileLayout(data, data.GetSize()))
	{
		Tell(u"Saved game is damaged: " + ShownPath(shownPath), true);
		return false;
	}
	// The file is read whole before the running game is touched.
	CObj<IBinSaver> saver = NewStructureSaver(&data, SAVER_READ, GetSingletonExternals());
	SLoadedLists preloaded;
	if (!PreloadLists(*saver, &preloaded))
	{
		FreeRefusedLoad(&saver, &preloaded);
		Tell(u"Saved game is damaged: " + ShownPath(shownPath), true);
		return false;
	}
	PopAllScreens();
	SerializeGameState(*saver);
	if (progress)
		progress(1, context);
	saver.Reset();
	RunAfterLoad();
	if (progress)
		progress(2, context);
	return true;
}

IInterfaceCommand *NewCICSave(const nstl::string &name)
{
	CICSave *command = new CICSave();
	command->SetParam(name);
	return command;
}

IInterfaceCommand *NewCICLoad(const nstl::string &name)
{
	CICLoad *command = new CICLoad();
	command->SetParam(name);
	return command;
}

bool ProcessShellMessages(const SGameMessage &message)
{
	if (!inputCommandMatcher)
		return false;
	for (const SShellSubscription &subscription : shellSubscriptions)
	{
		if (inputCommandMatcher(message, subscription.inputCommand))
		{
			subscription.queue();
			return true;
		}
	}
	return false;
}

TInputCommandMatcher SetInputCommandMatcher(TInputCommandMatcher matcher)
{
	(void)shellCommandsRegistered;
	const TInputCommandMatcher previous = inputCommandMatcher;
	inputCommandMatcher = matcher;
	return previous;
}

TSavedGameNotice SetSavedGameNotice(TSavedGameNotice notice)
{
	const TSavedGameNotice previous = savedGameNotice;
	savedGameNotice = notice;
	return previous;
}
