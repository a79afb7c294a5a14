#pragma once
// The scripted dialogue of the adventure map: a top window that catches
// clicks and a panel at the bottom of the screen window that shows a
// looping conversation of two speakers one line at a time, with the
// speaker's picture. The script is a run of "speaker:line" entries, each
// line ending with the first '>' after it (the one of its "<br>"). The panel
// asks its screen to close it by posting "hide_dialog".
#include <cstdint>

#include "main/game_messages.h"
#include "misc/nstl/string.h"
#include "scene/records/surface_records.h"
#include "ui/ui_records.h"
#include "ui/window.h"

namespace NUI
{
class CDialogTop : public CWindow
{
	OBJECT_BASIC_METHODS(CDialogTop);

public:
	static constexpr uint32_t CLASS_ID = 0x2112A240;
	static constexpr int32_t RECORD = 221;

	CDialogTop();

	void InitByDesc(const NDb::SUIDesc *record) override;
	NDb::SWindow *GetInstanceDesc() const override { return pInstance.GetPtr(); }
	int Serialize(IBinSaver &saver) override;

private:
	bool OnLeftButton(const SGameMessage &message);

	NDb::CRecordRef<NDb::SWindowSimple> pRecord;
	CObj<NDb::SWindowSimple> pInstance;
};

class CDialogPanel : public CWindow
{
	OBJECT_BASIC_METHODS(CDialogPanel);

public:
	static constexpr uint32_t CLASS_ID = 0x2112A241;
	static constexpr int32_t RECORD = 220;
	// World segments a line stays.
	static constexpr int32_t LINE_STEPS = 10;

	CDialogPanel();
	CDialogPanel(CDialogTop *top, NDb::STexture *pictureA, NDb::STexture *pictureB, const nstl::wstring &speakerA,
		const nstl::wstring &speakerB, const nstl::wstring &script);

	// One step of the conversation (once per world segment).
	void Advance();
	CDialogTop *GetTop() const { return pTop.GetPtr(); }
	// What is left of the script, rotated to the next line.
	const nstl::wstring &GetRemaining() const { return wszRemaining; }

	void InitByDesc(const NDb::SUIDesc *record) override;
	// Starts the conversation from its first line.
	void ResetState() override;
	NDb::SWindow *GetInstanceDesc() const override { return pInstance.GetPtr(); }
	int Serialize(IBinSaver &saver) override;

private:
	void Subscribe();
	// Moves the front of the remaining script up to the delimiter (the
	// delimiter too when keep is set) to its end; empty without one.
	nstl::wstring TakeFront(char16_t delimiter, bool withDelimiter);
	bool OnLeftButton(const SGameMessage &message);
	bool OnClose(const SGameMessage &message);

	NDb::CRecordRef<NDb::SWindowSimple> pRecord;
	CObj<CDialogTop> pTop;
	NDb::CRecordRef<NDb::STexture> pPictureA;
	NDb::CRecordRef<NDb::STexture> pPictureB;
	nstl::wstring wszSpeakerA;
	nstl::wstring wszSpeakerB;
	nstl::wstring wszScript;
	nstl::wstring wszRemaining;
	int32_t nLineTimer = 0;
	CObj<NDb::SWindowSimple> pInstance;
};

// Adds the top window and the panel (at the bottom) to the screen window and
// answers the panel; null for a null screen window.
IWindow *CreateDialogPanel(IWindow *screenWindow, NDb::STexture *pictureA, NDb::STexture *pictureB,
	const nstl::wstring &speakerA, const nstl::wstring &speakerB, const nstl::wstring &script);
} // namespace NUI
