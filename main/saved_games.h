#pragma once
// Saved games and the shell's own commands. A saved game is one file written
// by the structure serializer holding everything the shell knows of the
// running game, in this order: the resource shares, the singletons (chunk 1),
// the interface-command queue (chunk 2), the screen stack bottom first
// (chunk 3), the input switch (data chunk 4) and the global random generator
// (chunk 11). Saving and loading are interface commands, so they run between
// the stages of the frame step.
//
// A save lives in the current profile's "Saves\" folder as name + ".sav"; the
// quick save is named "quick". A name must be usable as a file name, so a
// save never lands outside that folder. A load reads and checks the whole
// file before it touches the game: a missing or damaged file prints a line
// on the general console channel and leaves screens, commands and
// singletons as they were.
//
// Console: "save [name]", "load [name]" (both "quick" without a name),
// "exit". Input commands: "exit", "save", "load", "close_interface".
// Main thread only.
#include <cstdint>

#include "main/game_message.h"
#include "main/interface_commands.h"
#include "misc/nstl/string.h"

class CMemoryStream;
class IBinSaver;

constexpr uint32_t CLASS_ID_IC_SAVE = 0x10075C0A;
constexpr uint32_t CLASS_ID_IC_LOAD = 0x10075C0B;

extern const char QUICK_SAVE_NAME[];     // "quick"
extern const char SAVES_FOLDER[];        // "Saves\"
extern const char SAVE_FILE_EXTENSION[]; // ".sav"

// The file of a save name: the current profile's folder + "Saves\" + name +
// ".sav". Empty when the name cannot serve as a file name.
nstl::string GetSaveFilePath(const nstl::string &name);

// Writes or reads the saved-game body through the saver, which tells the
// direction. Reading replaces the singletons' contents, the command queue and
// the screen stack.
void SerializeGameState(IBinSaver &saver);

// The load command's work once the file is read: the layout check, the
// preloaded command and screen lists, then the game state and the after-load
// pass. A damaged save prints "Saved game is damaged: " + shownPath on the
// general console channel, frees what it made and leaves the game as it was.
// progress (may be null) hears stage 1 after reading and 2 after the
// after-load pass.
bool LoadSavedGame(CMemoryStream &data, const nstl::string &shownPath, void (*progress)(int stage, void *context), void *context);

// Where the outcome of a save or a load is shown to the player besides the
// console: the screens install it. failed is true for a refusal.
using TSavedGameNotice = void (*)(const nstl::wstring &text, bool failed);
// Answers the notice installed before.
TSavedGameNotice SetSavedGameNotice(TSavedGameNotice notice);

// The common part of the save command: the save name and the progress calls.
class CICSaveBase : public IInterfaceCommand
{
public:
	void Exec() override;
	void SetParam(const nstl::string &param) override { name = param; }
	// Stage 0 before and 1 after writing.
	virtual void Progress(int stage) { (void)stage; }
	const nstl::string &GetName() const { return name; }

private:
	nstl::string name;
};

// The common part of the load command.
class CICLoadBase : public IInterfaceCommand
{
public:
	void Exec() override;
	void SetParam(const nstl::string &param) override { name = param; }
	// Stage 0 before, 1 after reading, 2 after the after-load pass.
	virtual void Progress(int stage) { (void)stage; }
	const nstl::string &GetName() const { return name; }

private:
	nstl::string name;
};

// The save and load commands the shell queues. Neither stores its name, so
// one caught in a saved command queue comes back with an empty name (and is
// then refused); neither clones.
class CICSave : public CICSaveBase
{
	OBJECT_NOCOPY_METHODS(CICSave);
};

class CICLoad : public CICLoadBase
{
	OBJECT_NOCOPY_METHODS(CICLoad);
};

// New commands for a save name, without references.
IInterfaceCommand *NewCICSave(const nstl::string &name);
IInterfaceCommand *NewCICLoad(const nstl::string &name);

// The shell's subscriptions to the input commands "exit", "save" (quick),
// "load" (quick) and "close_interface", asked newest first; each queues its
// command and reports the message handled. The frame step calls it with every
// message the screens were offered.
bool ProcessShellMessages(const SGameMessage &message);

// Whether a message triggers the named input command. The input layer, which
// keeps the key bindings, installs the real test; without one no message
// triggers any of the shell's commands.
using TInputCommandMatcher = bool (*)(const SGameMessage &message, const char *inputCommand);
// Installs the test (null for none); returns the previous one.
TInputCommandMatcher SetInputCommandMatcher(TInputCommandMatcher matcher);
