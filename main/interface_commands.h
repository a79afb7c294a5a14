#pragma once
// Interface commands and the frame step. Commands that create, close and
// replace screens, save, load and leave the game are never run where they are
// issued: they wait in a first-in first-out queue that the frame step runs
// between its stages. A null command in the queue ends the game.
#include <cstdint>

#include "main/game_message.h"
#include "misc/nstl/list.h"
#include "misc/nstl/string.h"
#include "misc/object_base.h"

class IInterfaceCommand : public CObjectBase
{
public:
	virtual void Exec() = 0;
	// Commands that take a text argument (a save name...) read it here.
	virtual void SetParam(const nstl::string &param) { (void)param; }
};

using TInterfaceCommandQueue = nstl::list<CObj<IInterfaceCommand>>;

// Appends a command; null is allowed and ends the game when its turn comes.
void PushInterfaceCommand(IInterfaceCommand *command);
// Runs the queued commands in order, including those queued while running.
// Stops and returns false at a null command or one whose contents were
// destroyed while it waited, after popping every screen; true once the queue is empty.
bool RunInterfaceCommands();
// The queue itself, head first, for saving and loading it with the game.
TInterfaceCommandQueue &GetInterfaceCommandQueue();

// Pops every screen and queues the null command that ends the main loop.
class CICExitGame : public IInterfaceCommand
{
	OBJECT_BASIC_METHODS(CICExitGame);

public:
	void Exec() override;
};

// Pops the top screen.
class CICCloseInterface : public IInterfaceCommand
{
	OBJECT_BASIC_METHODS(CICCloseInterface);

public:
	void Exec() override;
};

constexpr uint32_t CLASS_ID_IC_EXIT_GAME = 0x10075C09;
constexpr uint32_t CLASS_ID_IC_CLOSE_INTERFACE = 0x170B7380;

// A new close command without references.
IInterfaceCommand *NewCICCloseInterface();

// Input switch: while off, the frame step offers fetched input messages
// neither to the screens nor to the shell's commands. Saved with the game.
bool IsInputSwitchOn();
void SetInputSwitch(bool on);

// What the frame step reads input through. The input layer installs its
// source at start-up; without one the frame sees only the idle message.
class IFrameInput
{
public:
	virtual ~IFrameInput() = default;
	// Reads the devices once per frame.
	virtual void Update(bool active) = 0;
	// The next message into *message; when none is left, false with the
	// frame's idle message (kind GMK_IDLE) left in *message.
	virtual bool GetMessage(SGameMessage *message) = 0;
};
// Installs the input source (null for none); returns the previous one.
IFrameInput *SetFrameInput(IFrameInput *input);

// The shell's own reaction to input messages (save, load, close, exit); it
// sees every message the screens saw, whatever they did with it. Its answer
// (handled or not) does not change what the frame step does next.
using TShellMessageHandler = bool (*)(const SGameMessage &message);
// Installs the handler (null for none); returns the previous one.
TShellMessageHandler SetShellMessageHandler(TShellMessageHandler handler);

// One frame of the shell: interface commands, the game timer, input to the
// screens, precaches and the top screen's step, with the queued commands run
// after every stage. false ends the main loop: a null command came up or no
// screen is left.
bool StepFrame(bool active);
