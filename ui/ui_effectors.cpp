/*
 * Carries out single steps of the UI's states: moving a window, flashing a button, running
 * reactions, sending a message and passing an edit line's text to the console. InitByDesc casts
 * the record to the type it expects and settles names and values, Segment does the work and sets
 * bFinished when it is done, and Reverse, where defined, flips the direction and clears bFinished
 * so that Segment can run again. The move and the button look can spread over several segments,
 * while the others act once, in their first. Serialize keeps the state between segments.
 */
#include "ui/ui_effectors.h"

#include <bit>
#include <cmath>

#include "console/console_buffer.h"
#include "ui/ui_message.h"
#include "ui/widget_interfaces.h"
#include "ui/window.h"

namespace NUI
{
namespace
{
// To length 1, unless already that long or too short to have a direction.
CVec2 Normalized(const CVec2 &v)
{
	// Vectors shorter than 1e-6 (1e-12 squared) come back unchanged, which keeps the division away
	// from zero.
	const float length2 = Dot(v, v);
	if (std::fabs(length2 - 1.0f) < 1e-6f || length2 < 1e-12f)
		return v;
	const float length = std::sqrt(length2);
	return CVec2(v.x / length, v.y / length);
}

float Length(const CVec2 &v) { return std::sqrt(Dot(v, v)); }

// An optional text of the record, or the fallback when it is not set.
const nstl::string &OrElse(const NDb::SOptional<nstl::string> &value, const nstl::string &fallback)
{
	return value.IsSet() ? value.value : fallback;
}

CWindow *FindWindowOf(IScreen *screen, const nstl::string &name, bool visibleOnly)
{
	if (!screen)
		return nullptr;
	return dynamic_cast<CWindow *>(visibleOnly ? screen->FindVisibleWindow(name, true) : screen->FindWindow(name, true));
}
} // namespace

// ---- Move ------------------------------------------------------------------------

void CEffectorMoveTo::InitByDesc(
	const NDb::SUIStateBase *base, IScreen *screen, SWindowContext *context, const nstl::string &target)
{
	const NDb::SUISMoveTo *record = dynamic_cast<const NDb::SUISMoveTo *>(base);
	pWindow = nullptr;
	// Finished until there is a real move to make: the early returns below rely on this.
	bFinished = true;
	bForward = true;
	if (!record)
		return;
	NDb::SOptional<CVec2> wantOffset = record->offset;
	NDb::SOptional<float> wantDuration = record->duration;
	NDb::SOptional<nstl::string> wantWindow = record->window;
	// Fields the record leaves unset come from the context; the target name counts only when there
	// is no context. A context word is reinterpreted, not converted: 0x42C80000 becomes 100.0,
	// whereas the integer 100 would become a value close to zero.
	if (context)
	{
		// The context's words are read as floats.
		if (!wantOffset.IsSet())
			wantOffset.value = CVec2(std::bit_cast<float>(context->pair.value.first),
				std::bit_cast<float>(context->pair.value.second));
		if (!wantDuration.IsSet())
			wantDuration.value = std::bit_cast<float>(context->number.value);
		if (!wantWindow.IsSet())
			wantWindow.value = context->text.value;
	}
	else if (!wantWindow.IsSet() && !target.empty())
		wantWindow.value = target;
	offset = wantOffset.value;
	fDuration = wantDuration.value;
	pWindow = FindWindowOf(screen, wantWindow.value, false);
	if (!pWindow || fDuration == 0.0f)
		return; // nothing to move: finished at once
	int32_t x = 0, y = 0;
	pWindow->GetPlacement(&x, &y, nullptr, nullptr);
	start = CVec2(static_cast<float>(x), static_cast<float>(y));
	// The duration is not zero here. An offset of (30, 40) over 500 has length 50, so the speed is
	// 0.1 and the velocity (0.06, 0.08) per unit of Segment's time.
	const float speed = Length(offset) / fDuration;
	if (speed == 0.0f || !std::isfinite(speed))
		return;
	velocity = Normalized(offset) * speed;
	fElapsed = 0;
	bFinished = false;
}

CVec2 CEffectorMoveTo::PositionAt(float time) const
{
	// The end is returned as the sum itself, not as velocity times time, so that Segment's
	// equality test is met whatever the rounding.
	if (time >= fDuration)
		return start + offset;
	return CVec2(start.x + velocity.x * time, start.y + velocity.y * time);
}

int32_t CEffectorMoveTo::Segment(int32_t time, IScreen *, int32_t)
{
	fElapsed += static_cast<float>(time);
	const CVec2 position = PositionAt(fElapsed);
	if (position == start + offset)
	{
		bFinished = true;
		fElapsed = fDuration;
	}
	if (IsValidObject(pWindow.GetPtr()))
		pWindow->SetPlacement(position.x, position.y, 0, 0, 3);
	else
		bFinished = true;
	return 0;
}

void CEffectorMoveTo::Reverse()
{
	// The position has to be taken before start, offset and velocity change. The old end becomes
	// the new start, and the elapsed time is set to the part of the way back that already counts
	// as covered. With start 0 and offset 100 over 500, reversed at 200, the window is at 40: the
	// new start is 100, the elapsed time is 60 / 0.2 = 300, and 200 remain.
	const CVec2 position = PositionAt(fElapsed);
	bForward = !bForward;
	start = start + offset;
	offset = -offset;
	const float speed = Length(velocity);
	fElapsed = speed > 0 ? Length(position - start) / speed : fDuration;
	velocity = -velocity;
	bFinished = false;
}

int CEffectorMoveTo::Serialize(IBinSaver &saver)
{
	saver.AddPtr(1, &pWindow);
	saver.Add(2, &bFinished);
	saver.Add(3, &offset);
	saver.Add(4, &fDuration);
	saver.Add(5, &velocity);
	saver.Add(6, &fElapsed);
	saver.Add(7, &start);
	saver.Add(8, &bForward);
	return 0;
}

// ---- Button look ------------------------------------------------------------------

void CEffectorButtonState::InitByDesc(const NDb::SUIStateBase *base, IScreen *screen, SWindowContext *, const nstl::string &)
{
	const NDb::SUISButtonSubstate *record = dynamic_cast<const NDb::SUISButtonSubstate *>(base);
	bForward = true;
	bStarted = false;
	fElapsed = 0;
	pButton = nullptr;
	bFinished = true;
	if (!record)
		return;
	nLook = record->nSubstate;
	fDuration = record->fDuration;
	pButton = FindWindowOf(screen, record->button.value, true);
	// A hidden or disabled button, or a window that is no button, is not flashed.
	bFinished = !pButton || !pButton->IsEnabled() || !dynamic_cast<IButton *>(pButton.GetPtr());
}

int32_t CEffectorButtonState::Segment(int32_t time, IScreen *, int32_t)
{
	IButton *button = IsValidObject(pButton.GetPtr()) ? dynamic_cast<IButton *>(pButton.GetPtr()) : nullptr;
	if (!button)
	{
		bFinished = true;
		return 0;
	}
	// The look is forced in the first segment, not in InitByDesc, and released once the time is
	// up. A first segment as long as the duration does both in one call.
	if (!bStarted)
	{
		button->ForceLook(nLook, true);
		bStarted = true;
	}
	fElapsed += static_cast<float>(time);
	if (fElapsed >= fDuration)
	{
		button->ForceLook(nLook, false);
		bFinished = true;
	}
	return 0;
}

void CEffectorButtonState::Reverse()
{
	// The elapsed time and bStarted are kept. Once the flash has run out, a reversed effector
	// releases the look again in its next segment and finishes.
	bFinished = false;
	bForward = !bForward;
}

int CEffectorButtonState::Serialize(IBinSaver &saver)
{
	saver.Add(1, &bFinished);
	saver.Add(2, &bForward);
	saver.Add(3, &fDuration);
	saver.Add(4, &fElapsed);
	saver.AddPtr(5, &pButton);
	saver.Add(7, &nLook);
	saver.Add(8, &bStarted);
	return 0;
}

// ---- Reaction records -------------------------------------------------------------------

void CEffectorDirectRunReaction::InitByDesc(
	const NDb::SUIStateBase *base, IScreen *, SWindowContext *, const nstl::string &target)
{
	const NDb::SUISDirectRunReaction *record = dynamic_cast<const NDb::SUISDirectRunReaction *>(base);
	szWindow = target;
	pForward = record ? record->forward.GetPtr() : nullptr;
	pBackward = record ? record->backward.GetPtr() : nullptr;
	// Left false even without a record: both reactions are then null, and Segment ends without
	// running anything.
	bFinished = false;
	bForward = true;
}

int32_t CEffectorDirectRunReaction::Segment(int32_t, IScreen *screen, int32_t)
{
	const NDb::SMessageReactionBase *reaction = bForward ? pForward.GetPtr() : pBackward.GetPtr();
	if (reaction && screen)
		screen->RunReactionRecord(szWindow, reaction);
	bFinished = true;
	return 0;
}

void CEffectorDirectRunReaction::Reverse()
{
	bFinished = false;
	bForward = !bForward;
}

int CEffectorDirectRunReaction::Serialize(IBinSaver &saver)
{
	saver.AddRecordRef(2, &pBackward);
	saver.AddRecordRef(3, &pForward);
	saver.Add(4, &bFinished);
	saver.Add(5, &bForward);
	saver.AddString(6, &szWindow);
	return 0;
}

// ---- Named reactions ------------------------------------------------------------------------

void CEffectorRunReaction::InitByDesc(
	const NDb::SUIStateBase *base, IScreen *, SWindowContext *context, const nstl::string &target)
{
	const NDb::SUISRunReaction *record = dynamic_cast<const NDb::SUISRunReaction *>(base);
	szWindow = target;
	szForward.clear();
	szBackward.clear();
	if (record)
	{
		// The two names fall back separately: a record that sets just the forward one takes the
		// backward one from the context. Without a context the missing name is empty, and Segment
		// skips it.
		const nstl::string empty;
		szForward = OrElse(record->forward, context ? context->szText2 : empty);
		szBackward = OrElse(record->backward, context ? context->szText3 : empty);
	}
	bFinished = false;
	bForward = true;
}

int32_t CEffectorRunReaction::Segment(int32_t, IScreen *screen, int32_t)
{
	const nstl::string &name = bForward ? szForward : szBackward;
	if (!name.empty() && screen)
		screen->RunProgrammedReaction(szWindow, name);
	bFinished = true;
	return 0;
}

void CEffectorRunReaction::Reverse()
{
	bFinished = false;
	bForward = !bForward;
}

int CEffectorRunReaction::Serialize(IBinSaver &saver)
{
	saver.AddString(1, &szForward);
	saver.Add(2, &bFinished);
	saver.Add(3, &bForward);
	saver.AddString(4, &szBackward);
	saver.AddString(5, &szWindow);
	return 0;
}

// ---- UI messages ---------------------------------------------------------------------------------

void CEffectorSendUIMessage::InitByDesc(
	const NDb::SUIStateBase *base, IScreen *, SWindowContext *context, const nstl::string &target)
{
	const NDb::SUISSendUIMessage *record = dynamic_cast<const NDb::SUISSendUIMessage *>(base);
	szTarget = target;
	bForward = true;
	bFinished = false;
	if (!record)
		return;
	NDb::SOptional<nstl::string> message = record->message;
	NDb::SOptional<nstl::string> window = record->window;
	NDb::SOptional<int32_t> forwardValue = record->forwardValue;
	NDb::SOptional<int32_t> backwardValue = record->backwardValue;
	if (context)
	{
		if (!message.IsSet())
			message.value = context->szText4;
		if (!window.IsSet() && !context->szText5.empty())
			window.Set(context->szText5);
		// The window name comes from the record, then from the context's szText5, then from the
		// target. Set marks the value as set, so this test fails once szText5 has been taken.
		if (!window.IsSet() && !target.empty())
			window.Set(target);
		if (!forwardValue.IsSet())
			forwardValue.value = context->nNumber2;
		if (!backwardValue.IsSet())
			backwardValue.value = context->nNumber3;
	}
	szMessage = message.value;
	szWindow = window.value;
	nForwardValue = forwardValue.value;
	nBackwardValue = backwardValue.value;
}

int32_t CEffectorSendUIMessage::Segment(int32_t, IScreen *screen, int32_t)
{
	bFinished = true;
	if (!screen)
		return 0;
	SUIMessage message;
	message.szMessage = szMessage;
	message.szWindow = szWindow;
	message.nParameter = bForward ? nForwardValue : nBackwardValue;
	// The target window gets the message first. The screen gets it when there is no target name,
	// when the window is not found, or when the window's ProcessUIMessage returns false.
	if (!szTarget.empty())
		if (IWindow *target = screen->FindWindow(szTarget, true))
			if (target->ProcessUIMessage(message))
				return 0;
	screen->ProcessUIMessage(message);
	return 0;
}

void CEffectorSendUIMessage::Reverse()
{
	bForward = !bForward;
	bFinished = false;
}

int CEffectorSendUIMessage::Serialize(IBinSaver &saver)
{
	saver.AddPtr(1, &pWindowRef);
	saver.AddString(2, &szMessage);
	saver.AddString(3, &szWindow);
	saver.Add(4, &nForwardValue);
	saver.Add(5, &nBackwardValue);
	saver.AddString(6, &szTarget);
	saver.Add(7, &bForward);
	saver.Add(9, &bFinished);
	return 0;
}

// ---- Console command -------------------------------------------------------------------------------

void CEffectorConsoleBufferCommand::InitByDesc(
	const NDb::SUIStateBase *base, IScreen *, SWindowContext *, const nstl::string &target)
{
	const NDb::SUIConsoleCommand *record = dynamic_cast<const NDb::SUIConsoleCommand *>(base);
	// With a record of another type, or one with an empty name, the target itself is taken as the
	// edit line.
	szEditLine = record && !record->szEditLine.empty() ? record->szEditLine : target;
	bFinished = false;
}

int32_t CEffectorConsoleBufferCommand::Segment(int32_t, IScreen *screen, int32_t)
{
	bFinished = true;
	IEditLine *editLine = dynamic_cast<IEditLine *>(FindWindowOf(screen, szEditLine, false));
	IConsoleBuffer *console = GetConsoleBuffer();
	if (!editLine || !console)
		return 0;
	// The text has to be written before the line is cleared below.
	console->WriteW(COMMAND_CHANNEL, editLine->GetText(), 0xFFFFFFFFu, false);
	editLine->SetText(nstl::wstring());
	return 0;
}

int CEffectorConsoleBufferCommand::Serialize(IBinSaver &saver)
{
	saver.Add(1, &bFinished);
	saver.AddString(2, &szEditLine);
	return 0;
}
} // namespace NUI
