/*
 * Runs a scripted talk between two speakers as a pair of windows added to a screen window.
 * CreateDialogPanel builds both from their records, fills the panel's working copy of the script
 * through ResetState and then hangs them in the tree. From there Advance counts a timer down and,
 * whenever it finds zero, rotates the next speaker and line from the front of wszRemaining to its
 * end, which makes the talk loop. Clicks end at either window, and a closing command becomes a
 * posted message, not a removal.
 */
#include "screens/dialogs/dialog_panel.h"

#include "fileio/resource_db.h"

namespace NUI
{
namespace
{
const char16_t *const LINE_PREFIX = u"<color=green><font face=System size=30>";

const NDb::SWindowSimple *AsSimple(const NDb::SUIDesc *record) { return dynamic_cast<const NDb::SWindowSimple *>(record); }
} // namespace

// ---- The top window -------------------------------------------------------------------

CDialogTop::CDialogTop() { AddMemFunObserver<CDialogTop>("win_left_button_down", &CDialogTop::OnLeftButton); }

void CDialogTop::InitByDesc(const NDb::SUIDesc *record)
{
	const NDb::SWindowSimple *desc = AsSimple(record);
	pRecord = const_cast<NDb::SWindowSimple *>(desc);
	// The window hands out its own clone through GetInstanceDesc, so changes made there leave the
	// shared record alone.
	pInstance = desc ? dynamic_cast<NDb::SWindowSimple *>(desc->Clone()) : nullptr;
	InitWindowByDesc(desc);
}

// No left click passes through to the windows behind.
bool CDialogTop::OnLeftButton(const SGameMessage &) { return true; }

int CDialogTop::Serialize(IBinSaver &saver)
{
	saver.AddBase<CWindow>(this);
	saver.AddRecordRef(2, &pRecord);
	saver.AddObj(3, &pInstance);
	return 0;
}

// ---- The panel ------------------------------------------------------------------------------

CDialogPanel::CDialogPanel() { Subscribe(); }

CDialogPanel::CDialogPanel(CDialogTop *top, NDb::STexture *pictureA, NDb::STexture *pictureB,
	const nstl::wstring &speakerA, const nstl::wstring &speakerB, const nstl::wstring &script)
	: pTop(top), pPictureA(pictureA), pPictureB(pictureB), wszSpeakerA(speakerA), wszSpeakerB(speakerB),
	  wszScript(script)
{
	Subscribe();
}

void CDialogPanel::Subscribe()
{
	AddMemFunObserver<CDialogPanel>("win_left_button_down", &CDialogPanel::OnLeftButton);
	for (const char *name : {"Dialog_Ok", "EndOfTurn", "close_window"})
		AddMemFunObserver<CDialogPanel>(name, &CDialogPanel::OnClose);
}

void CDialogPanel::InitByDesc(const NDb::SUIDesc *record)
{
	const NDb::SWindowSimple *desc = AsSimple(record);
	pRecord = const_cast<NDb::SWindowSimple *>(desc);
	pInstance = desc ? dynamic_cast<NDb::SWindowSimple *>(desc->Clone()) : nullptr;
	InitWindowByDesc(desc);
}

void CDialogPanel::ResetState()
{
	wszRemaining = wszScript;
	nLineTimer = 0;
	CWindow::ResetState();
}

// Rotates the script instead of consuming it: "Ann:hi>Bob:yo>" cut at ':' becomes "hi>Bob:yo>Ann:"
// and the answer is "Ann". Without the delimiter nothing moves.
nstl::wstring CDialogPanel::TakeFront(char16_t delimiter, bool withDelimiter)
{
	const size_t at = wszRemaining.find(delimiter);
	if (at == nstl::wstring::npos)
		return nstl::wstring();
	const nstl::wstring front = wszRemaining.substr(0, at + 1);
	wszRemaining = wszRemaining.substr(at + 1) + front;
	return withDelimiter ? front : front.substr(0, at);
}

void CDialogPanel::Advance()
{
	// The call that finds zero shows a line and leaves 9 of the 10 steps, so the eleventh call
	// shows the next line.
	if (nLineTimer == 0)
	{
		nstl::wstring speaker;
		// The colon is added at most once between resets, because rotation keeps it in the script.
		if (wszRemaining.find(u':') == nstl::wstring::npos)
			wszRemaining += u":";
		else
			speaker = TakeFront(u':', false);
		IWindow *view = GetChild("View", false);
		// A speaker who is neither of the two leaves the previous picture in place.
		if (view != nullptr && speaker == wszSpeakerA)
			view->SetBackgroundTexture(pPictureA);
		else if (view != nullptr && speaker == wszSpeakerB)
			view->SetBackgroundTexture(pPictureB);
		// The '>' is kept because it closes the line's own "<br>" tag.
		const nstl::wstring line = TakeFront(u'>', true);
		if (IWindow *text = GetChild("Text", false))
			text->SetText(nstl::wstring(LINE_PREFIX) + line);
		nLineTimer = LINE_STEPS;
	}
	--nLineTimer;
}

bool CDialogPanel::OnLeftButton(const SGameMessage &) { return true; }

bool CDialogPanel::OnClose(const SGameMessage &)
{
	if (GetParent() != nullptr)
		NInput::PostEvent("hide_dialog", 0, 0);
	return true;
}

int CDialogPanel::Serialize(IBinSaver &saver)
{
	// Each number ties a field to its saved data in both directions and must stay with it. The
	// rotated script and the timer are included, so a loaded talk goes on in the middle of a line.
	saver.AddBase<CWindow>(this);
	saver.AddRecordRef(2, &pRecord);
	saver.AddObj(3, &pTop);
	saver.AddRecordRef(4, &pPictureA);
	saver.AddRecordRef(5, &pPictureB);
	saver.Add(6, &wszSpeakerA);
	saver.Add(7, &wszSpeakerB);
	saver.Add(8, &wszScript);
	saver.Add(9, &wszRemaining);
	saver.Add(10, &nLineTimer);
	saver.AddObj(11, &pInstance);
	return 0;
}

IWindow *CreateDialogPanel(IWindow *screenWindow, NDb::STexture *pictureA, NDb::STexture *pictureB,
	const nstl::wstring &speakerA, const nstl::wstring &speakerB, const nstl::wstring &script)
{
	if (screenWindow == nullptr)
		return nullptr;
	const CTRect<int32_t> screenRect = screenWindow->GetPlacementRect();
	CObj<CDialogTop> top = new CDialogTop();
	top->InitByDesc(NDb::Get<NDb::SWindowSimple>(CDialogTop::RECORD));
	top->SetPlacement(0, 0, 0, 0, 3);
	top->SetName("DialogTop");
	CObj<CDialogPanel> panel = new CDialogPanel(top, pictureA, pictureB, speakerA, speakerB, script);
	panel->InitByDesc(NDb::Get<NDb::SWindowSimple>(CDialogPanel::RECORD));
	int32_t height = 0;
	panel->GetPlacement(nullptr, nullptr, nullptr, &height);
	// A panel 96 high in a screen window 768 high starts at 672.
	panel->SetPlacement(0, static_cast<float>(screenRect.bottom - screenRect.top - height), 0, 0, 3);
	panel->SetName("DialogPanel");
	// The constructor fills only wszScript; without this the first Advance would start from an
	// empty string.
	panel->ResetState();
	screenWindow->AddChild(top, true);
	screenWindow->AddChild(panel, true);
	return panel;
}
} // namespace NUI
