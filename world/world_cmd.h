#pragma once
// World commands: every change of the game world is a command object that
// runs on the world. The transceivers run a segment's commands directly and
// commit once per segment; game logic that runs a command on its own uses
// ExecuteCommand (a commit after it), and whoever only wants to know whether
// a command would succeed uses TryExecuteCommand (its effects rolled back).
#include "misc/object_base.h"

namespace NWorld
{
class IRMVersionTracker;

class CWorldCmd : public virtual CObjectBase
{
public:
	// Runs the command on the world; the answer is what ExecuteCommand and
	// TryExecuteCommand return.
	virtual bool Execute() = 0;
};

// Runs the command, then commits a version. The command is held by a plain
// reference while it runs and released afterwards, so a new command that
// nobody else holds is freed here. False when the command is null.
bool ExecuteCommand(IRMVersionTracker *tracker, CWorldCmd *command);
// Commits, runs the command and restores the committed version: only the
// answer remains. Takes no reference on the command, so the caller may still
// queue it. False (and nothing run) when the command or the tracker is null.
bool TryExecuteCommand(IRMVersionTracker *tracker, CWorldCmd *command);
} // namespace NWorld
