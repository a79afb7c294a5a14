#pragma once
// The real commands a configuration or key-bindings file can hold that touch
// files, profiles or games ("exec", "save", "load", "change_profile",
// "remove_profile", "advmap", "connect"), kept in the console targets with
// the file system confined: the target works in a fresh temporary folder, the
// game's own folders lie beside it ("../Profiles"), and a canary file lies
// there too. After every input the queued interface commands run as a frame
// runs them (saving and loading real files), then the folder is checked: an
// input that removed the canary or left anything else beside the working
// folder escaped it, which is a finding.
//
// "connect" alone does not reach the network (a fuzzed address must not be
// looked up or sent to): it reads its argument as the real command does and
// judges the address text, and stops there. "advmap" finds no database and
// refuses after reading its arguments.
#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/console_registry.h"
#include "main/interface_commands.h"
#include "main/profiles.h"
#include "main/saved_games.h"
#include "net/multiplayer.h"
#include "net/net_game_start.h"
#include "transport/game_start_commands.h"

namespace NConsoleFuzz
{
#define CONFINED_COMMAND_NAMES "exec", "save", "load", "change_profile", "remove_profile", "advmap", "connect"

class CConfinedFolder
{
public:
	CConfinedFolder()
	{
		char pattern[] = "/tmp/fuzz_confined_XXXXXX";
		if (mkdtemp(pattern) == nullptr)
			Fail("mkdtemp");
		root = pattern;
		work = root + "/work";
		if (mkdir(work.c_str(), 0700) != 0)
			Fail("mkdir");
		WriteCanary();
		if (chdir(work.c_str()) != 0)
			Fail("chdir");
	}
	~CConfinedFolder()
	{
		if (chdir("/") != 0)
			return;
		nftw(root.c_str(), [](const char *path, const struct stat *, int, struct FTW *) { return std::remove(path); }, 16,
			FTW_DEPTH | FTW_PHYS);
	}
	CConfinedFolder(const CConfinedFolder &) = delete;
	CConfinedFolder &operator=(const CConfinedFolder &) = delete;

	// Aborts when the canary is gone or changed, or something other than the
	// working folder and the game's own folders appeared beside it; puts the
	// working folder back as the current one.
	void Check() const
	{
		FILE *file = std::fopen((root + "/canary").c_str(), "rb");
		char text[16] = {};
		const size_t read = file != nullptr ? std::fread(text, 1, sizeof(text) - 1, file) : 0;
		if (file != nullptr)
			std::fclose(file);
		if (read != std::strlen(CANARY) || std::strcmp(text, CANARY) != 0)
			Fail("the canary beside the working folder was changed or removed");
		DIR *folder = opendir(root.c_str());
		if (folder == nullptr)
			Fail("the temporary folder is gone");
		while (const dirent *entry = readdir(folder))
		{
			const std::string name = entry->d_name;
			if (name != "." && name != ".." && name != "canary" && name != "work" && name != "Profiles")
			{
				closedir(folder);
				Fail(("an input wrote outside the working folder: " + name).c_str());
			}
		}
		closedir(folder);
		if (chdir(work.c_str()) != 0)
			Fail("the working folder is gone");
	}

private:
	static constexpr const char *CANARY = "canary";
	std::string root;
	std::string work;

	void WriteCanary() const
	{
		FILE *file = std::fopen((root + "/canary").c_str(), "wb");
		if (file == nullptr || std::fputs(CANARY, file) < 0 || std::fclose(file) != 0)
			Fail("canary");
	}
	[[noreturn]] static void Fail(const char *what)
	{
		std::fprintf(stderr, "confined folder: %s\n", what);
		std::abort();
	}
};

inline void ConfinedConnect(const nstl::string &name, const nstl::vector<nstl::wstring> &args, void *)
{
	nstl::string address;
	if (NWorld::ReadServerAddressArgument(name, args, &address))
		(void)NNet::IsAddressTextWellFormed(address.c_str());
}

// Registers the confined "connect" in place of the real one; links the
// objects that register the others.
inline void RegisterConfinedCommands()
{
	// Taken into a volatile, so the linker keeps the objects.
	static const void *volatile linked[] = {reinterpret_cast<const void *>(&NWorld::ParseConsoleDecimal),
		reinterpret_cast<const void *>(&GetSaveFilePath), reinterpret_cast<const void *>(&GetProfileName)};
	(void)linked;
	NGlobal::RemoveVar("connect");
	NGlobal::RegisterCommand("connect", &ConfinedConnect, nullptr);
}

// What a frame does with the commands the input queued (save and load run
// for real, in the confined folder), then the folder check.
inline void RunQueuedCommands(const CConfinedFolder &folder)
{
	RunInterfaceCommands();
	GetInterfaceCommandQueue().clear();
	folder.Check();
}
} // namespace NConsoleFuzz
