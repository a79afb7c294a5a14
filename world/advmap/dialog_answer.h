#pragma once
// The computer player's answer to a dialog entry of the world log. The log
// calls it for every entry whose player is not human, so computer players
// never wait for a dialog: by the entry's kind it builds one world command
// and runs it at once through ExecuteCommand on the world's tracker (chest:
// take it; level-up: the first choice offered; fight guards, flee or fight:
// attack; join or flee: join and remove the monster; build ship: build it).
// Other kinds get no answer. The entry is held while the answer runs.
// Programs install it into the world log through the world's registration
// unit; a test may install an answer of its own.
namespace NWorld
{
class CRMBase;
class IWorldDialogLogEntry;

// world: the world that owns the log, through its world-object part (the
// world itself is an IWorld).
void AnswerDialogEntry(CRMBase *world, IWorldDialogLogEntry *entry);
} // namespace NWorld
