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

// What every command class keeps to, since commands are what the replay file
// records and the network sends:
// - Fields are world-object references held as plain references (CPtr; the
//   object may be destroyed while the command waits), vectors of owning
//   references, database record references and plain values (int32, byte
//   flags, tiles, resources, vectors of those, narrow strings).
// - Serialize writes the fields in declaration order as chunks 2, 3, ...
//   (AddPtr, Add, AddRawVector, AddVector, AddString, AddRecordRef); the
//   command record form is those fields without chunk marks.
// - The class registers its id (transport/command_class_ids.cpp lists them)
//   with a factory that leaves every reference null and every value empty.
// - Execute reads only its fields and the world, takes random numbers only
//   from the version tracker, commits nothing, and tests its references
//   (IsValid) before use; a refused command changes nothing.
// - Commands are never copied: a class uses OBJECT_NOCOPY_METHODS, so that
//   Clone answers null.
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
