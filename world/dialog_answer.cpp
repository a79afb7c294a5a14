// Alone in its file: the world log's tests put a recording answer in its
// place at link time.
#include "world/dialog_answer.h"

#include "world/dialog_log_entry.h"

namespace NWorld
{
void AnswerDialogEntry(CRMBase *, IWorldDialogLogEntry *entry)
{
	CObj<IWorldDialogLogEntry> held(entry);
	// The answering commands (take chest, level up, attack, join, build ship)
	// come with the command layer; until then no kind is answered.
}
} // namespace NWorld
