/*
 * Plays state records one at a time, with nCurrent as the cursor. Run drives the loop and builds
 * effectors on demand, Advance moves the cursor one step in the current direction, and Normalise
 * detects a passed end, pulls the cursor back and tells the notify window.
 */
#include "ui/effector_sequence.h"

#include "ui/ui_factory.h"
#include "ui/window.h"

namespace NUI
{
int SEffectorStep::Serialize(IBinSaver &saver)
{
	saver.AddRecordRef(1, &state);
	saver.AddObj(2, &effector);
	saver.AddObj(3, &window);
	return 0;
}

CEffectorSequence::CEffectorSequence(const NDb::SUIStateSequence &states, const nstl::string &name, bool hold)
	: bHold(hold), szName(name)
{
	for (const NDb::CRecordRef<NDb::SUIStateBase> &state : states.states)
	{
		SEffectorStep step;
		step.state = state;
		steps.push_back(step);
	}
	// Clears the initial bAtEnd when there are steps. With none, 0 >= 0 counts as past the end,
	// and no notify window is set yet to hear of it.
	Normalise();
}

void CEffectorSequence::Normalise()
{
	const int32_t count = static_cast<int32_t>(steps.size());
	const bool pastEnd = bForward ? nCurrent >= count : nCurrent < 0;
	if (pastEnd)
	{
		// With three steps, a cursor of 3 returns to 2 going forward and -1 returns to 0 going
		// backward, so a later Reverse starts from the step played last.
		nCurrent = bForward ? count - 1 : 0;
		bAtEnd = true;
		if (IsValidObject(pNotifyWindow.GetPtr()))
			pNotifyWindow->OnSequenceFinished();
		return;
	}
	if (count > 0)
		bAtEnd = false;
}

void CEffectorSequence::Advance()
{
	nCurrent += bForward ? 1 : -1;
	Normalise();
}

void CEffectorSequence::Reverse()
{
	bForward = !bForward;
	Normalise();
	if (bAtEnd)
		return;
	// Steps not yet reached have no effector to turn round.
	for (SEffectorStep &step : steps)
		if (step.effector)
			step.effector->Reverse();
}

void CEffectorSequence::Run(int32_t time, IScreen *screen, int32_t flag)
{
	// An effector may run a reaction that stops this very sequence.
	CObj<CEffectorSequence> hold = this;
	while (!bAtEnd && time != 0)
	{
		if (nCurrent < 0 || nCurrent >= static_cast<int32_t>(steps.size()))
		{
			bAtEnd = true; // only a damaged save gets here
			return;
		}
		CObj<IUIEffector> effector = steps[static_cast<size_t>(nCurrent)].effector;
		if (effector)
		{
			if (!effector->IsFinished())
			{
				effector->Segment(time, screen, flag);
				return;
			}
			Advance();
			continue;
		}
		const nstl::string target = IsValidObject(pTargetWindow.GetPtr()) ? pTargetWindow->GetName() : nstl::string();
		CObj<IUIEffector> made =
			CreateEffectorByDesc(steps[static_cast<size_t>(nCurrent)].state.GetPtr(), screen, pContext.GetPtr(), target);
		// An effector that is missing or already finished is not stored, so a later backward pass
		// tries to make it again.
		if (!made || made->IsFinished())
		{
			Advance();
			continue;
		}
		steps[static_cast<size_t>(nCurrent)].effector = made;
	}
}

int CEffectorSequence::Serialize(IBinSaver &saver)
{
	saver.Add(1, &steps);
	saver.Add(2, &nCurrent);
	saver.Add(3, &bForward);
	saver.Add(4, &bAtEnd);
	saver.AddPtr(5, &pNotifyWindow);
	saver.Add(6, &bHold);
	saver.AddString(7, &szName);
	saver.AddPtr(8, &pContext);
	// The id and the starting window are kept too, so that a loaded screen
	// can still reverse the sequence by its id and start what waits for it.
	saver.Add(9, &nId);
	saver.AddPtr(10, &pTargetWindow);
	if (saver.IsReading() && !bAtEnd && (nCurrent < 0 || nCurrent >= static_cast<int32_t>(steps.size())))
		bAtEnd = true;
	return 0;
}
} // namespace NUI
