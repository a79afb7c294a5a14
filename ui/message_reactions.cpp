/*
 * Executes the reactions that records describe. InitByDesc comes before Execute: a simple reaction
 * keeps its record, while the complex one builds child reactions and a check through the factory.
 * The bool from Execute is what drives RunReactionList, so a false answer cuts the rest of that
 * list short.
 */
#include "ui/message_reactions.h"

#include "console/console_registry.h"
#include "main/game_messages.h"
#include "ui/ui_factory.h"
#include "ui/ui_message.h"
#include "ui/widget_interfaces.h"
#include "ui/window.h"

namespace NUI
{
namespace
{
void FillList(TReactionList *list, const NDb::SMessageReactionList &records)
{
	list->clear();
	// A null from the factory keeps its place in the list, and RunReactionList stops there with
	// false.
	for (const NDb::CRecordRef<NDb::SMessageReactionBase> &record : records.reactions)
		list->push_back(CObj<IMessageReactionK4>(CreateActionByDesc(record.GetPtr())));
}
} // namespace

bool RunReactionList(
	const TReactionList &reactions, IScreen *screen, IScriptWrapper *script, IProgrammedReactionsAndChecks *owner)
{
	if (reactions.empty())
		return false;
	for (const CObj<IMessageReactionK4> &reaction : reactions)
		if (!reaction || !reaction->Execute(screen, script, owner))
			return false;
	return true;
}

bool CARSetGlobalVar::Execute(IScreen *, IScriptWrapper *, IProgrammedReactionsAndChecks *)
{
	if (pRecord)
		NGlobal::SetVar(pRecord->szVariable.c_str(), NGlobal::CValue(pRecord->szValue), -1);
	// True even without a record, so the list goes on; the UI message and tab reactions answer
	// false in that case.
	return true;
}

bool CARRemoveGlobalVar::Execute(IScreen *, IScriptWrapper *, IProgrammedReactionsAndChecks *)
{
	if (pRecord)
		NGlobal::RemoveVar(pRecord->szVariable.c_str());
	return true;
}

bool CARSendUIMessage::Execute(IScreen *screen, IScriptWrapper *, IProgrammedReactionsAndChecks *)
{
	if (!pRecord || !screen)
		return false;
	SUIMessage message;
	message.szMessage = pRecord->szMessage;
	message.szWindow = pRecord->szWindow;
	message.nParameter = pRecord->nValue;
	return screen->ProcessUIMessage(message);
}

bool CARSendGameMessage::Execute(IScreen *, IScriptWrapper *, IProgrammedReactionsAndChecks *)
{
	if (pRecord)
		NInput::PostEvent(pRecord->szMessage, pRecord->nValue, 0);
	return true;
}

bool CARSiwtchTab::Execute(IScreen *screen, IScriptWrapper *, IProgrammedReactionsAndChecks *)
{
	if (!pRecord || !screen)
		return false;
	ITabControl *tabs = dynamic_cast<ITabControl *>(screen->FindWindow(pRecord->szTabControl, true));
	if (!tabs)
		return false;
	tabs->SetActiveTab(pRecord->nTab);
	return true;
}

bool CMessageReactionK4::Execute(IScreen *screen, IScriptWrapper *script, IProgrammedReactionsAndChecks *owner)
{
	// The reaction may be released by what it runs.
	CObj<CMessageReactionK4> hold = this;
	bool result = true;
	// RunReactionList answers false for an empty list, so an empty stage has to be skipped or it
	// would spoil the result.
	if (!before.empty())
		result = RunReactionList(before, screen, script, owner);
	if (pCheck)
	{
		const int32_t answer = pCheck->Check(screen, script, owner);
		auto branch = branches.find(answer);
		if (branch != branches.end() && !branch->second.empty())
		{
			const TReactionList reactions = branch->second;
			// The call stands left of && on purpose: the other way round, an earlier false would
			// keep the branch from running.
			result = RunReactionList(reactions, screen, script, owner) && result;
		}
	}
	if (!after.empty())
		result = RunReactionList(after, screen, script, owner) && result;
	return result;
}

void CMessageReactionK4::InitByDesc(const NDb::SMessageReactionBase *base)
{
	const NDb::SMessageReactionComplex *record = dynamic_cast<const NDb::SMessageReactionComplex *>(base);
	// A record of another type leaves everything empty, and Execute then answers true.
	if (!record)
		return;
	// FillList clears its target first, so of two branches with the value 1 only the later one's
	// reactions remain.
	for (const NDb::SMessageReactionBranch &branch : record->branches)
		FillList(&branches[branch.nValue], branch.reactions);
	pCheck = CreateCheckByDesc(record->check.GetPtr());
	FillList(&before, record->before);
	FillList(&after, record->after);
}

int CMessageReactionK4::Serialize(IBinSaver &saver)
{
	saver.AddObj(1, &pCheck);
	saver.Add(2, &branches);
	saver.Add(3, &before);
	saver.Add(4, &after);
	return 0;
}
} // namespace NUI
