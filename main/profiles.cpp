/*
 * Maps profile names to folders and loads, saves, switches and removes the settings kept there.
 * The current profile is whatever the profile_name variable holds, and the load and save paths ask
 * FindProfileFolder for its folder. That lookup creates a missing folder and fills it from the
 * templates, so even a load can write to disk. LoadGlobalConfig runs the global file first because
 * it may set profile_name, which LoadProfile then reads. Key bindings are reached through
 * installed hooks, with a plain run of the input file when there is no load hook.
 */
#include "main/profiles.h"

#include "console/console_registry.h"
#include "console/console_stream.h"
#include "fileio/file.h"
#include "fileio/file_iterator.h"
#include "fileio/file_paths.h"
#include "main/config_files.h"
#include "misc/nstl/vector.h"
#include "misc/string_utils.h"
#include "platform/guid.h"
#include "platform/path_translate.h"

const char PROFILE_NAME_VAR[] = "profile_name";
const char DEFAULT_PROFILE_NAME[] = "default";
const char PROFILE_NAME_FILE[] = "name.txt";
const char PROFILE_INPUT_FILE[] = "input.cfg";

namespace
{
const char PROFILES_FOLDER[] = "..\\Profiles\\";
const char16_t BYTE_ORDER_MARK = 0xFEFF;
// A display name is the start of "name.txt": the mark and 63 characters.
constexpr int DISPLAY_NAME_BYTES = 128;
// Looking a name up compares the whole file, so that names longer than a
// display name still find their folder instead of making a new one each time.
constexpr int NAME_FILE_MAX_BYTES = 65536;

SKeyBindingFileHooks keyBindingHooks;

// Commands of other subsystems the profile code runs by name ("gfx_autodetect",
// "unbindall"). Where that subsystem is not part of the program, running the
// line would only print an unknown-command error, so it is skipped.
void RunCommandIfRegistered(const char *name)
{
	// The same text serves as the lookup key and as the whole command line, so name must be a bare
	// command without arguments.
	CObj<NGlobal::CRecordsMap> map = NGlobal::GetRecordsMap();
	if (map->records.find(name) == map->records.end())
		return;
	NGlobal::ProcessCommandLine(NStr::ToWideString(name));
}

// "name.txt": UTF-16 little-endian after a byte-order mark, no terminator.
// At most maxBytes of the file are read.
bool ReadNameFile(const nstl::string &path, int maxBytes, nstl::wstring *name)
{
	NFile::CFile file;
	if (!NFile::FileExists(path) || !file.Open(path.c_str(), NFile::FILE_READ | NFile::FILE_SHARE_READ))
		return false;
	nstl::vector<unsigned char> bytes;
	bytes.resize(static_cast<size_t>(maxBytes));
	const int count = file.Read(bytes.data(), maxBytes);
	name->clear();
	// The bytes FF FE 41 00 give "A": the first pair matches the mark and is skipped, the second
	// is put together low byte first. Without a mark, reading starts at offset 0. An odd last byte
	// is dropped, and a file with no text gives an empty name but still counts as read.
	int at = 0;
	if (count >= 2 && (bytes[0] | (bytes[1] << 8)) == BYTE_ORDER_MARK)
		at = 2;
	for (; at + 1 < count; at += 2)
		name->push_back(static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8)));
	return true;
}

void WriteNameFile(const nstl::string &path, const nstl::wstring &name)
{
	NFile::CFile file;
	if (!file.Open(path.c_str(), NFile::FILE_WRITE | NFile::FILE_CREATE))
		return;
	nstl::string bytes;
	// Written low byte first by hand, so the mark is stored as FF FE whatever the machine's byte
	// order; ReadNameFile expects that order.
	bytes.push_back(static_cast<char>(BYTE_ORDER_MARK & 0xFF));
	bytes.push_back(static_cast<char>(BYTE_ORDER_MARK >> 8));
	for (char16_t c : name)
	{
		bytes.push_back(static_cast<char>(c & 0xFF));
		bytes.push_back(static_cast<char>(c >> 8));
	}
	file.Write(bytes.data(), static_cast<int>(bytes.size()));
}

nstl::string GetTemplateFolder()
{
	return GetProfilesFolder() + DEFAULT_PROFILE_NAME + "\\";
}

bool IsSameFolder(const nstl::string &a, const nstl::string &b)
{
	const nstl::string fullA = NFile::MakeFullPath(a);
	const nstl::string fullB = NFile::MakeFullPath(b);
	// An empty full path matches nothing, so two paths that cannot be resolved are not taken for
	// the same folder and IsRemovableProfileFolder then refuses.
	return !fullA.empty() && NPlatform::NamesEqualNoCase(fullA.c_str(), fullB.c_str());
}

// Copying the templates onto themselves (the profile "default", or a name
// that differs from it only in case) would truncate them, so that is skipped.
void CopyTemplates(const nstl::string &folder)
{
	const nstl::string templates = GetTemplateFolder();
	if (IsSameFolder(folder, templates))
		return;
	NFile::Copy(templates + NGlobal::USER_CONFIG_FILE, folder + NGlobal::USER_CONFIG_FILE);
	NFile::Copy(templates + PROFILE_INPUT_FILE, folder + PROFILE_INPUT_FILE);
}

// A name the player did not choose as a file name: the first folder whose
// "name.txt" holds it, or a new GUID-named folder.
nstl::string FindNamedProfileFolder(const nstl::wstring &name, bool *created)
{
	const nstl::string profiles = GetProfilesFolder();
	for (NFile::CFileIterator it(profiles + "*.*"); it.IsValid(); it.Next())
	{
		if (it.IsDots() || !it.IsFolder())
			continue;
		nstl::wstring storedName;
		// A folder without a readable name file goes by its own folder name. The comparison below
		// is exact, including case.
		if (!ReadNameFile(profiles + it.GetName() + "\\" + PROFILE_NAME_FILE, NAME_FILE_MAX_BYTES, &storedName))
			NStr::ToWide(storedName, it.GetName());
		if (storedName == name)
			return profiles + it.GetName() + "\\";
	}
	NPlatform::SGuid guid;
	NPlatform::CreateGuid(&guid);
	nstl::string guidText;
	NStr::GuidToText(guidText, guid);
	const nstl::string folder = profiles + guidText;
	// The folder has to exist before the name file can be written into it. Setting created tells
	// FindProfileFolder to copy the templates; for a folder that was found it stays false and the
	// files there are left alone.
	NFile::CreateDirectoryPath(folder);
	WriteNameFile(folder + "\\" + PROFILE_NAME_FILE, name);
	*created = true;
	return folder + "\\";
}

// Only these are ever deleted: a folder directly inside the profiles folder
// other than the templates.
bool IsRemovableProfileFolder(const nstl::string &folder)
{
	// FindProfileFolder returns paths ending in a backslash. Without removing it, the last
	// component of "..\Profiles\test\" would not come out as "test", nor its parent as the
	// profiles folder.
	nstl::string path = folder;
	NFile::RemoveTrailingChar(path, '\\');
	const nstl::string entry = NFile::GetFileName(path);
	if (entry.empty() || entry == "." || entry == ".." || NPlatform::NamesEqualNoCase(entry.c_str(), DEFAULT_PROFILE_NAME))
		return false;
	return IsSameFolder(NFile::GetFolder(path), GetProfilesFolder());
}

// Names that could reach outside one profile folder are refused outright.
bool IsSafeProfileName(const nstl::wstring &name)
{
	if (name.empty() || name == u"." || name == u"..")
		return false;
	for (char16_t c : name)
	{
		if (c == u'\\' || c == u'/' || c == u'*' || c == u'?')
			return false;
	}
	return true;
}

void ChangeProfileCommand(const nstl::string &, const nstl::vector<nstl::wstring> &args, void *)
{
	if (args.size() != 1)
	{
		GetConsoleOut() << "Usage: change_profile <user name>" << CConsoleStream::EndLine;
		return;
	}
	ChangeProfile(args[0]);
}

void RemoveProfileCommand(const nstl::string &, const nstl::vector<nstl::wstring> &args, void *)
{
	if (args.size() != 1)
	{
		GetConsoleOut() << "Usage : remove_profile <user name>" << CConsoleStream::EndLine;
		return;
	}
	RemoveProfile(args[0]);
}

// The comma expression registers the variable and both commands during static initialisation. The
// name is stored at the global level because it must be known before any profile's own file can be
// found.
const bool profileNamesRegistered =
	(NGlobal::RegisterVar(PROFILE_NAME_VAR, nullptr, nullptr, NGlobal::CValue(DEFAULT_PROFILE_NAME), NGlobal::STORE_GLOBAL),
		NGlobal::RegisterCommand("change_profile", &ChangeProfileCommand, nullptr),
		NGlobal::RegisterCommand("remove_profile", &RemoveProfileCommand, nullptr), true);
} // namespace

nstl::string GetProfilesFolder()
{
	return PROFILES_FOLDER;
}

nstl::wstring GetProfileName()
{
	(void)profileNamesRegistered;
	nstl::wstring name = NGlobal::GetVar(PROFILE_NAME_VAR, NGlobal::CValue()).GetString();
	if (name.empty())
		NStr::ToWide(name, DEFAULT_PROFILE_NAME);
	return name;
}

nstl::wstring GetProfileDisplayName(const nstl::string &entryName)
{
	nstl::wstring name;
	// The 128 bytes are 2 for the mark plus 2 for each of 63 characters, so a longer stored name
	// is cut here. Entries without a name file show their folder name.
	if (ReadNameFile(GetProfilesFolder() + entryName + "\\" + PROFILE_NAME_FILE, DISPLAY_NAME_BYTES, &name))
		return name;
	return NStr::ToWideString(entryName);
}

nstl::string FindProfileFolder(const nstl::wstring &name)
{
	nstl::string folder;
	bool created = false;
	// A name that is valid as a file name is used directly as the folder name; any other is looked
	// up through the name files.
	if (NFile::IsValidFileName(name))
	{
		nstl::string narrow;
		NStr::ToNarrow(narrow, name);
		folder = GetProfilesFolder() + narrow + "\\";
		// The user config file marks a finished profile. A folder that exists without it is
		// treated as new and goes on to receive the templates.
		if (NFile::FileExists(folder + NGlobal::USER_CONFIG_FILE))
			return folder;
		NFile::CreateDirectoryPath(folder);
	}
	else
	{
		folder = FindNamedProfileFolder(name, &created);
		if (!created)
			return folder;
	}
	CopyTemplates(folder);
	return folder;
}

nstl::string GetCurrentProfileFolder()
{
	return FindProfileFolder(GetProfileName());
}

bool EnsureProfile(const nstl::wstring &name)
{
	// Called for its side effect of creating the folder; the path itself is not needed.
	FindProfileFolder(name);
	return true;
}

void ListProfiles(nstl::list<nstl::wstring> *names)
{
	names->clear();
	for (NFile::CFileIterator it(GetProfilesFolder() + "*.*"); it.IsValid(); it.Next())
	{
		// The templates folder is an ordinary folder here, so "default" is listed like the others,
		// in the order the iterator finds them.
		if (!it.IsDots() && it.IsFolder())
			names->push_back(GetProfileDisplayName(it.GetName()));
	}
}

void LoadProfile()
{
	const nstl::string folder = GetCurrentProfileFolder();
	NGlobal::ExecuteConfigFileIfPresent((folder + NGlobal::USER_CONFIG_FILE).c_str(), NGlobal::STORE_USER);
	// Binding only ever adds, so the previous bindings are removed before the input file runs;
	// otherwise two profiles would mix after a switch.
	RunCommandIfRegistered("unbindall");
	const nstl::string inputPath = folder + PROFILE_INPUT_FILE;
	if (keyBindingHooks.load)
		keyBindingHooks.load(inputPath.c_str());
	else
		NGlobal::ExecuteConfigFileIfPresent(inputPath.c_str(), NGlobal::STORE_KEEP);
}

void LoadGlobalConfig()
{
	NGlobal::ExecuteConfigFileIfPresent((GetProfilesFolder() + NGlobal::GLOBAL_CONFIG_FILE).c_str(), NGlobal::STORE_GLOBAL);
	// Runs between the two files, so whatever the user file sets comes later and wins over the
	// detected values.
	RunCommandIfRegistered("gfx_autodetect");
	LoadProfile();
}

bool SaveConfig()
{
	const nstl::string folder = GetCurrentProfileFolder();
	const bool written = NGlobal::WriteConfigFiles((GetProfilesFolder() + NGlobal::GLOBAL_CONFIG_FILE).c_str(),
		(folder + NGlobal::USER_CONFIG_FILE).c_str());
	if (keyBindingHooks.save)
		keyBindingHooks.save((folder + PROFILE_INPUT_FILE).c_str());
	// The result covers the two config files only; the save hook's outcome is not part of it.
	return written;
}

void ChangeProfile(const nstl::wstring &name)
{
	// The name is set first because LoadProfile finds the folder through it, and STORE_KEEP leaves
	// the variable at its global level. The user level is then reset so that settings the new
	// profile does not mention are not carried over from the old one. Nothing is saved here: to
	// keep changes to the profile being left, call SaveConfig beforehand.
	NGlobal::SetVar(PROFILE_NAME_VAR, NGlobal::CValue(name), NGlobal::STORE_KEEP);
	NGlobal::ResetStoreLevel(NGlobal::STORE_USER);
	RunCommandIfRegistered("gfx_autodetect");
	LoadProfile();
}

bool RemoveProfile(const nstl::wstring &name)
{
	// This stops only the exact spelling. "Default" gets as far as IsRemovableProfileFolder, which
	// compares without case.
	if (name == u"default")
		return false;
	CConsoleStream &out = GetConsoleOut();
	// The name is checked before the lookup because FindProfileFolder would create a folder for
	// it. The second check then tests the path actually found, just before the whole tree is
	// deleted.
	if (!IsSafeProfileName(name))
	{
		out << EConsoleColor::Red << "remove_profile: refused profile name '" << name << "'" << CConsoleStream::EndLine;
		return false;
	}
	const nstl::string folder = FindProfileFolder(name);
	if (!IsRemovableProfileFolder(folder))
	{
		out << EConsoleColor::Red << "remove_profile: refused to remove " << folder << CConsoleStream::EndLine;
		return false;
	}
	return NFile::RemoveDirectoryTree(folder);
}

SKeyBindingFileHooks SetKeyBindingFileHooks(const SKeyBindingFileHooks &hooks)
{
	// Copied before the overwrite, so a caller can put the earlier hooks back.
	const SKeyBindingFileHooks previous = keyBindingHooks;
	keyBindingHooks = hooks;
	return previous;
}
