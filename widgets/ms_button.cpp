/*
 * Runs a button with several states, each with its own looks for normal, hovered, pressed,
 * disabled and right pressed. Mouse events set nCurrentLook, and ApplyLook puts the matching
 * background, top part and text on the window unless a forced look overrides it. nSequence holds
 * the screen sequence started with a look, so that ReverseSequence can run it back later.
 * nActOnRelease in the shared record decides whether a click's action runs in Press or in Release.
 * Without built looks the button ignores presses and state changes, so InitByDesc or a load has to
 * come first.
 */
#include "widgets/ms_button.h"

#include "console/console_stream.h"
#include "ui/ui_factory.h"
#include "widgets/button_group.h"

namespace NWidgets
{
namespace
{
const NDb::SMSButtonLook &LookRecord(const NDb::SMSButtonState &state, int32_t look)
{
	switch (look)
	{
	case CWindowMSButton::LOOK_HOVER:
		return state.hovered;
	case CWindowMSButton::LOOK_PRESSED:
		return state.leftPressed;
	case CWindowMSButton::LOOK_DISABLED:
		return state.disabled;
	case CWindowMSButton::LOOK_RIGHT_PRESSED:
		return state.rightPressed;
	default:
		return state.normal;
	}
}

// The state index in [0, count) that index names, counting round.
int32_t WrapState(int32_t index, int32_t count) { return count > 0 ? ((index % count) + count) % count : 0; }

// SharedState and StateAction return references, so these stand in when a record or state is
// missing and callers need no null check.
const NDb::SMSButtonState EMPTY_STATE;
const NDb::SMSButtonStateAction EMPTY_ACTION;
} // namespace

// ---- Records and looks ------------------------------------------------------------------

const NDb::SMSButtonState &CWindowMSButton::SharedState() const
{
	const int32_t s = GetButtonState();
	if (!pShared || s < 0 || s >= static_cast<int32_t>(pShared->states.size()))
		return EMPTY_STATE;
	return pShared->states[static_cast<size_t>(s)];
}

const NDb::SMSButtonStateAction &CWindowMSButton::StateAction() const
{
	const int32_t s = GetButtonState();
	if (!pInstance || s < 0 || s >= static_cast<int32_t>(pInstance->states.size()))
		return EMPTY_ACTION;
	return pInstance->states[static_cast<size_t>(s)];
}

const CWindowMSButton::SStateLooks *CWindowMSButton::GetStateLooks(int32_t state) const
{
	if (state < 0 || state >= GetStateCount())
		return nullptr;
	return &looks[static_cast<size_t>(state)];
}

int32_t CWindowMSButton::GetLastLook() const
{
	const SStateLooks *state = GetStateLooks(GetButtonState());
	return state ? state->nLastLook : LOOK_NORMAL;
}

bool CWindowMSButton::IsPressFlagSet(int32_t button) const
{
	return button >= 0 && button < static_cast<int32_t>(pressFlags.size()) && pressFlags[static_cast<size_t>(button)] != 0;
}

void CWindowMSButton::SetPressFlag(int32_t button, int32_t value)
{
	if (button >= 0 && button < static_cast<int32_t>(pressFlags.size()))
		pressFlags[static_cast<size_t>(button)] = value;
}

void CWindowMSButton::BuildLook(SLook *look, const NDb::SMSButtonLook &record)
{
	if (record.background)
		look->pBackground = NUI::CreateWindowPart(record.background.GetPtr());
	if (record.topPart)
		look->pTopPart = NUI::CreateWindowPart(record.topPart.GetPtr());
	if (record.text)
	{
		// A part that is no CForegroundTextString is dropped, and pText stays null.
		CObj<NUI::IWindowPart> part = NUI::CreateWindowPart(record.text.GetPtr());
		look->pText = dynamic_cast<NUIText::CForegroundTextString *>(part.GetPtr());
	}
	look->pTextFormat = record.textFormat;
}

void CWindowMSButton::BuildStateLooks(SStateLooks *state, const NDb::SMSButtonState &record)
{
	BuildLook(&state->looks[LOOK_NORMAL], record.normal);
	// A look the record leaves empty shows the normal one.
	for (int32_t k = 1; k < LOOK_COUNT; ++k)
	{
		BuildLook(&state->looks[k], LookRecord(record, k));
		if (state->looks[k].IsEmpty())
			BuildLook(&state->looks[k], record.normal);
	}
}

// A forced look wins over the current one. A number outside 1 to 4 draws the normal look, yet
// nLastLook keeps the number asked for.
void CWindowMSButton::ApplyLook()
{
	SStateLooks *state = const_cast<SStateLooks *>(GetStateLooks(GetButtonState()));
	if (state == nullptr)
		return;
	const int32_t wanted = bForcedLook ? nForcedLook : nCurrentLook;
	const int32_t k = wanted >= 1 && wanted <= 4 ? wanted : LOOK_NORMAL;
	const SLook &look = state->looks[k];
	SetBackground(look.pBackground.GetPtr());
	SetTopPart(look.pTopPart.GetPtr());
	ApplyLookText(look);
	state->nLastLook = wanted;
}

void CWindowMSButton::ApplyLookText(const SLook &look)
{
	const nstl::wstring suffix = GetCaptionText();
	nstl::wstring text;
	if (look.pTextFormat && look.pTextFormat->text)
		text = look.pTextFormat->text->wszText;
	else if (look.pText)
		text = look.pText->GetText();
	else
		text = GetCaptionPrefix();
	ShowText(text + suffix);
	// A format without a text still gives its placement, although the words then come from the
	// look's text part or the caption prefix.
	const NDb::SUIPlacement *placement = nullptr;
	if (look.pTextFormat)
		placement = &look.pTextFormat->placement;
	else if (look.pText)
		placement = look.pText->GetPlacement();
	else
		placement = GetCaptionPlacement();
	if (placement != nullptr)
		SetTextPlacement(*placement);
}

// ---- Sequences and effects -----------------------------------------------------------------

int32_t CWindowMSButton::StartSequence(const NDb::SUIStateSequence &states)
{
	// 0 stands for no sequence: it is returned without a screen or for an empty list, and
	// ReverseSequence does nothing with it.
	NUI::IScreen *screen = GetScreen();
	return screen != nullptr && !states.states.empty() ? screen->StartSequence(states, this) : 0;
}

void CWindowMSButton::ReverseSequence()
{
	if (NUI::IScreen *screen = GetScreen(); screen != nullptr && nSequence != 0)
		screen->ReverseSequence(nSequence);
	nSequence = 0;
}

// Overwrites nSequence, so a sequence that is to be run back has to be reversed before this call.
void CWindowMSButton::StartLook(int32_t look) { nSequence = StartSequence(LookRecord(SharedState(), look).states); }

void CWindowMSButton::RunStateEffects(bool forward)
{
	const NDb::SMSButtonStateAction &action = StateAction();
	StartUIStates(SharedState().clickStates, action.szReaction, action.bWaitForStates != 0, forward);
}

// ---- Creation --------------------------------------------------------------------------------

void CWindowMSButton::InitByDesc(const NDb::SUIDesc *record)
{
	const NDb::SWindowMSButton *desc = dynamic_cast<const NDb::SWindowMSButton *>(record);
	pInstance = desc ? dynamic_cast<NDb::SWindowMSButton *>(desc->Clone()) : nullptr;
	InitWindowByDesc(desc);
	pShared = desc ? dynamic_cast<NDb::SWindowMSButtonShared *>(desc->shared.GetPtr()) : nullptr;
	looks.clear();
	const size_t stateCount = pShared ? pShared->states.size() : 0;
	// A refused button keeps its looks empty, which Press, NextState and SetButtonState check
	// before acting. The sizes are compared because one state index is used for both the looks and
	// the instance's click states.
	if (stateCount == 0 || pInstance->states.size() < stateCount)
	{
		GetConsoleOut() << "button \"" << (desc ? desc->szName.c_str() : "") << "\" refused: "
						<< (stateCount == 0 ? "its look lists no states" : "fewer click states than looks")
						<< CConsoleStream::EndLine;
		return;
	}
	// The start state is brought into range first, since ApplyLook picks the looks by it: with 3
	// states, 4 becomes 1 and -1 becomes 2.
	pInstance->nState = WrapState(pInstance->nState, static_cast<int32_t>(stateCount));
	looks.resize(stateCount);
	for (size_t i = 0; i < stateCount; ++i)
		BuildStateLooks(&looks[i], pShared->states[i]);
	nSequence = 0;
	bHover = false;
	pressFlags = nstl::vector<int32_t>(4, 0);
	bForcedLook = false;
	nForcedLook = 0;
	nCurrentLook = IsEnabled() ? LOOK_NORMAL : LOOK_DISABLED;
	ApplyLook();
}

// ---- IButton ----------------------------------------------------------------------------------

IButtonNotify *CWindowMSButton::GetNotify() const
{
	// The listener may be gone, so the object is checked before the cast and each caller tests for
	// null.
	return IsValidObject(pNotify.GetPtr()) ? dynamic_cast<IButtonNotify *>(pNotify.GetPtr()) : nullptr;
}

bool CWindowMSButton::IsPressedState() const { return GetLastLook() == LOOK_PRESSED; }

// The group is asked first, and its refusal leaves the state alone. After the last state comes the
// first: with 3 states, 2 + 1 wraps to 0. Unlike SetButtonState, this tells the listener.
void CWindowMSButton::NextState()
{
	if (pGroup && !pGroup->TrySelect(this))
		return;
	if (!pInstance || looks.empty())
		return;
	pInstance->nState = WrapState(pInstance->nState + 1, GetStateCount());
	nCurrentLook = LOOK_NORMAL;
	ApplyLook();
	if (IButtonNotify *notify = GetNotify())
		notify->OnStateChange(this);
}

void CWindowMSButton::SetButtonState(int32_t state)
{
	if (!pInstance || looks.empty())
		return;
	pInstance->nState = WrapState(state, GetStateCount());
	nCurrentLook = LOOK_NORMAL;
	ApplyLook();
}

void CWindowMSButton::SwitchState(int32_t state)
{
	ReverseSequence();
	SetButtonState(state);
	RunStateEffects(StateAction().bForward == 0);
	// SetButtonState has put on the normal look even if the button is disabled, so Enable(false)
	// brings the disabled look back.
	if (IsEnabled())
	{
		nCurrentLook = LOOK_NORMAL;
		ApplyLook();
	}
	else
		Enable(false);
}

int32_t CWindowMSButton::GetStateByName(const nstl::string &name) const
{
	if (!pInstance)
		return -1;
	for (size_t i = 0; i < pInstance->states.size(); ++i)
		if (pInstance->states[i].szName == name)
			return static_cast<int32_t>(i);
	return -1;
}

// The group number comes from the instance record, not from the argument. The screen supplies the
// group, so without a screen nothing is joined.
void CWindowMSButton::JoinGroup(int32_t)
{
	NUI::IScreen *screen = GetScreen();
	if (screen == nullptr || !pInstance)
		return;
	pGroup = dynamic_cast<CButtonGroup *>(screen->GetButtonGroup(pInstance->nGroup, this, GetParent()));
	if (pGroup)
		pGroup->AddButton(this);
}

// nCurrentLook keeps following the mouse while a look is forced, so turning it off shows whatever
// look is current by then.
void CWindowMSButton::ForceLook(int32_t look, bool on)
{
	nForcedLook = look;
	bForcedLook = on;
	ApplyLook();
}

// ---- The mouse -----------------------------------------------------------------------------------

bool CWindowMSButton::OnButtonDown(const CVec2 &point, int32_t button)
{
	NUI::CWindow::OnButtonDown(point, button);
	if (!IsInside(point))
		return false;
	if (IsEnabled())
		Press(button);
	return true;
}

void CWindowMSButton::Press(int32_t button)
{
	if (button != 1 && button != 2)
		return;
	// While the flag is set, a second press of the same mouse button is ignored.
	if (IsPressFlagSet(button) || looks.empty() || !pShared || !pInstance)
		return;
	SetPressFlag(button, 1);
	const int32_t look = button == 1 ? LOOK_PRESSED : LOOK_RIGHT_PRESSED;
	ReverseSequence();
	if (pShared->nActOnRelease == 0)
	{
		// NextState has to come first: it puts on the normal look, which would wipe out the
		// pressed one, and the sequences and effects below then belong to the new state. The id
		// from the StartSequence call is dropped, so ReverseSequence does not run that sequence
		// back.
		if (button == 1 && pInstance->bNextStateOnClick)
			NextState();
		StartSequence(button == 1 ? StateAction().leftStates : StateAction().rightStates);
		nCurrentLook = look;
		ApplyLook();
		StartLook(look);
		RunStateEffects(StateAction().bForward != 0);
	}
	else
	{
		nCurrentLook = look;
		ApplyLook();
		StartLook(look);
	}
	if (IButtonNotify *notify = GetNotify(); button == 1 && notify)
		notify->OnPress(this);
}

bool CWindowMSButton::OnButtonUp(const CVec2 &point, int32_t button)
{
	if (NUI::CWindow::OnButtonUp(point, button))
		return true;
	if (!IsPressFlagSet(button) || !IsEnabled())
		return false;
	const bool inside = IsInside(point);
	if (button == 1 || button == 2)
	{
		// Dragging off the button has already put on the normal look through MouseLeave, so
		// letting go there skips Release: no action and no OnRelease.
		if (GetLastLook() == (button == 1 ? LOOK_PRESSED : LOOK_RIGHT_PRESSED))
			Release(inside, button);
		SetPressFlag(button, 0);
		// Press never sets flag 0, so a move with mask 0 takes the hover path in MouseEnter, or
		// goes to MouseLeave when the point is outside.
		OnMouseMove(point, 0);
	}
	return inside;
}

void CWindowMSButton::Release(bool inside, int32_t button)
{
	if (!IsPressFlagSet(button) || !pShared || !pInstance)
		return;
	if (!inside)
	{
		ReverseSequence();
		nCurrentLook = LOOK_NORMAL;
		ApplyLook();
		nSequence = StartUIStates(LookRecord(SharedState(), LOOK_NORMAL).states, nstl::string(), false, true);
	}
	else
	{
		// Cleared before NextState and OnRelease reach the listener, which then finds the button
		// no longer held.
		SetPressFlag(button, 0);
		// Press acts on the value 0 and Release on 1; with another value only the looks, their
		// sequences and the press and release calls remain.
		if (pShared->nActOnRelease == 1)
		{
			ReverseSequence();
			if (button == 1 && pInstance->bNextStateOnClick)
				NextState();
			StartSequence(button == 1 ? StateAction().leftStates : StateAction().rightStates);
			RunStateEffects(StateAction().bForward == 0);
		}
		nCurrentLook = LOOK_HOVER;
		ApplyLook();
		StartLook(LOOK_HOVER);
	}
	if (IButtonNotify *notify = GetNotify(); button == 1 && notify)
		notify->OnRelease(this);
}

bool CWindowMSButton::OnMouseMove(const CVec2 &point, int32_t mask)
{
	if (!IsEnabled())
		return false;
	if (IsInside(point))
		MouseEnter(mask);
	else
		MouseLeave();
	return false;
}

// The mask doubles as an index into pressFlags. A held button whose press did not start here, say
// mask 1 with flag 1 clear, changes no look and tells the listener nothing, but bHover is still
// set.
void CWindowMSButton::MouseEnter(int32_t mask)
{
	if (IsPressFlagSet(mask))
	{
		// Back over the button with the press still held.
		if (!bHover)
		{
			ReverseSequence();
			nCurrentLook = LOOK_PRESSED;
			ApplyLook();
			StartLook(LOOK_PRESSED);
		}
	}
	else if (mask == 0 && !bHover)
	{
		ReverseSequence();
		nCurrentLook = LOOK_HOVER;
		ApplyLook();
		StartLook(LOOK_HOVER);
		if (IButtonNotify *notify = GetNotify())
			notify->OnMouseEnter(this);
	}
	bHover = true;
}

// bHover lets one leave through per entry. The press flag is left alone, so coming back with the
// button held shows the pressed look again.
void CWindowMSButton::MouseLeave()
{
	if (!bHover)
		return;
	ReverseSequence();
	nCurrentLook = LOOK_NORMAL;
	ApplyLook();
	StartLook(LOOK_NORMAL);
	bHover = false;
	if (IButtonNotify *notify = GetNotify())
		notify->OnMouseLeave(this);
}

// ---- Window operations ------------------------------------------------------------------------------

void CWindowMSButton::Enable(bool enable)
{
	// Enabling touches the look only if the disabled one is showing, so a button that is already
	// enabled keeps its hover or pressed look.
	if (enable && GetLastLook() == LOOK_DISABLED)
	{
		nCurrentLook = LOOK_NORMAL;
		ApplyLook();
	}
	else if (!enable)
	{
		nCurrentLook = LOOK_DISABLED;
		ApplyLook();
	}
	NUI::CWindow::Enable(enable);
}

void CWindowMSButton::SetState(int32_t value)
{
	NUI::CWindow::SetState(value);
	ApplyLook();
}

void CWindowMSButton::SetText(const nstl::wstring &text) { ShowText(text); }

void CWindowMSButton::SetCaption(const nstl::wstring &caption)
{
	wszCaption = caption;
	// The flag, not the text, marks a caption as set, so an empty caption still hides the one in
	// the record.
	bCaption = 1;
	ApplyLook();
}

void CWindowMSButton::ShowText(const nstl::wstring &text)
{
	for (SStateLooks &state : looks)
		for (int32_t k = LOOK_NORMAL; k <= LOOK_DISABLED; ++k)
			if (state.looks[k].pText)
				state.looks[k].pText->SetText(text);
	// The base class is named because SetText here calls ShowText, and the two would call each
	// other without end.
	NUI::CWindow::SetText(text);
}

void CWindowMSButton::ResetState()
{
	NUI::CWindow::ResetState();
	Enable(IsEnabled());
	bHover = false;
	if (pInstance && pInstance->nGroup != 0)
		JoinGroup(pInstance->nGroup);
}

void CWindowMSButton::AfterLoad()
{
	nCurrentLook = GetLastLook();
	ApplyLook();
	// A loaded group has no members; joining again keeps the radio group
	// working before the next reset.
	if (pInstance && pInstance->nGroup != 0)
		JoinGroup(pInstance->nGroup);
	NUI::CWindow::AfterLoad();
}

nstl::wstring CWindowMSButton::GetCaptionPrefix() const
{
	if (pInstance && pInstance->textFormat && pInstance->textFormat->text)
		return pInstance->textFormat->text->wszText;
	return NUI::CWindow::GetCaptionPrefix();
}

// A caption from SetCaption beats the record's, which beats the window's own.
nstl::wstring CWindowMSButton::GetCaptionText() const
{
	if (bCaption != 0)
		return wszCaption;
	if (pInstance && pInstance->caption)
		return pInstance->caption->wszText;
	return NUI::CWindow::GetCaptionText();
}

const NDb::SUIPlacement *CWindowMSButton::GetCaptionPlacement() const
{
	if (pInstance && pInstance->textFormat)
		return &pInstance->textFormat->placement;
	return NUI::CWindow::GetCaptionPlacement();
}

// ---- Saving ---------------------------------------------------------------------------------------------

int CWindowMSButton::SLook::Serialize(IBinSaver &saver)
{
	saver.AddObj(1, &pBackground);
	saver.AddObj(2, &pTopPart);
	saver.AddObj(3, &pText);
	saver.AddRecordRef(4, &pTextFormat);
	return 0;
}

int CWindowMSButton::SStateLooks::Serialize(IBinSaver &saver)
{
	// The looks up to the disabled one are saved under their index plus one; the right pressed
	// look has its own id after nLastLook.
	for (int32_t k = LOOK_NORMAL; k <= LOOK_DISABLED; ++k)
		saver.Add(static_cast<uint8_t>(k + 1), &looks[k]);
	saver.Add(5, &nLastLook);
	saver.Add(6, &looks[LOOK_RIGHT_PRESSED]);
	return 0;
}

int CWindowMSButton::Serialize(IBinSaver &saver)
{
	saver.AddBase<NUI::CWindow>(this);
	saver.AddObj(2, &pInstance);
	saver.AddRecordRef(3, &pShared);
	saver.Add(4, &pressFlags);
	uint8_t hover = bHover ? 1 : 0;
	saver.Add(5, &hover);
	saver.Add(7, &nSequence);
	saver.Add(8, &looks);
	saver.AddRecordRef(9, &pShared);
	uint8_t forced = bForcedLook ? 1 : 0;
	saver.Add(10, &forced);
	saver.Add(11, &nForcedLook);
	saver.Add(12, &nCurrentLook);
	saver.AddObj(13, &pGroup);
	saver.AddPtr(14, &pNotify);
	saver.AddWString(15, &wszCaption);
	saver.Add(16, &bCaption);
	// This waits until the fields are read because the wrap needs the loaded looks: state 5 with 3
	// looks becomes 2, and with no looks it becomes 0.
	if (saver.IsReading())
	{
		// What the mouse and the screen were doing is not carried over.
		nSequence = 0;
		bHover = false;
		pressFlags = nstl::vector<int32_t>(4, 0);
		bForcedLook = forced != 0;
		// A damaged save may name a state the looks do not have.
		if (pInstance)
			pInstance->nState = WrapState(pInstance->nState, GetStateCount());
	}
	return 0;
}
} // namespace NWidgets
