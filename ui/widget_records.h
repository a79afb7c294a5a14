#pragma once
// The records of the simple widgets: the static text, the one-line list, the
// multi-state button with its per-state looks and actions, the edit line, the
// console windows and the screen window. Every instance record holds its
// SWindow part as chunk 1 and every shared record its SWindowShared part.
#include <cstdint>

#include "fileio/text_records.h"
#include "misc/nstl/vector.h"
#include "ui/ui_part_records.h"
#include "ui/ui_records.h"
#include "ui/window_screen.h"

namespace NDb
{
// Reads a field only when its chunk is there, so that a field whose default
// is not zero keeps that default when the record leaves it out.
template <class T> void AddUnlessAbsent(IBinSaver &saver, uint8_t id, T *value)
{
	if (!saver.IsReading() || saver.CountChunks(id) != 0)
		saver.Add(id, value);
}

// ---- Static text ---------------------------------------------------------------

struct SWindowStaticText : public SWindow
{
	UI_RECORD_METHODS(SWindowStaticText, 0x21121400, 0x2111DB00);

public:
	int Serialize(IBinSaver &saver) override;
};

struct SWindowStaticTextShared : public SWindowShared
{
	DB_RECORD_METHODS(SWindowStaticTextShared, 0x21121402);

public:
	int Serialize(IBinSaver &saver) override;
};

// ---- Multi-state button ---------------------------------------------------------

// What a click does in one state of one button.
struct SMSButtonStateAction
{
	nstl::string szReaction; // named reaction of the screen; empty: none
	SUIStateSequence leftStates;
	SUIStateSequence rightStates;
	uint8_t bWaitForStates = 0;
	uint8_t bForward = 0;
	nstl::string szName;

	int Serialize(IBinSaver &saver);
};

// One of the five looks of a state.
struct SMSButtonLook
{
	CRecordRef<SBackground> background;
	CRecordRef<SBackground> topPart;
	CRecordRef<SForegroundTextString> text;
	SUIStateSequence states; // started when the look is entered
	CRecordRef<STextFormat> textFormat;

	int Serialize(IBinSaver &saver);
};

// How one state of a kind of button looks.
struct SMSButtonState
{
	SMSButtonLook normal;
	SMSButtonLook hovered;
	SMSButtonLook leftPressed;
	SMSButtonLook disabled;
	SMSButtonLook rightPressed;
	int32_t nValue = 0;
	SUIStateSequence clickStates;

	int Serialize(IBinSaver &saver);
};

struct SWindowMSButton : public SWindow
{
	UI_RECORD_METHODS(SWindowMSButton, 0x1106C382, 0x11075B87);

public:
	nstl::vector<SMSButtonStateAction> states;
	int32_t nGroup = 0; // 0: no group
	uint8_t bNextStateOnClick = 0;
	int32_t nState = 0;
	CRecordRef<SText> caption;
	CRecordRef<STextFormat> textFormat;

	int Serialize(IBinSaver &saver) override;
};

struct SWindowMSButtonShared : public SWindowShared
{
	DB_RECORD_METHODS(SWindowMSButtonShared, 0x1106C380);

public:
	nstl::vector<SMSButtonState> states;
	// 1: the click happens on a release inside; 0: on the press; other: never.
	int32_t nActOnRelease = 1;

	int Serialize(IBinSaver &saver) override;
};

// ---- One-line list -------------------------------------------------------------------

struct SWindow1LineList : public SWindow
{
	UI_RECORD_METHODS(SWindow1LineList, 0x210BE400, 0x210C0C80);

public:
	uint8_t bHorizontal = 0;
	int32_t nVisibleItems = 0;

	int Serialize(IBinSaver &saver) override;
};

struct SWindow1LineListShared : public SWindowShared
{
	DB_RECORD_METHODS(SWindow1LineListShared, 0x210BE441);

public:
	// Their names name the list's scroll buttons among its siblings.
	CRecordRef<SWindowMSButton> previousButton;
	CRecordRef<SWindowMSButton> nextButton;

	int Serialize(IBinSaver &saver) override;
};

// ---- Edit line --------------------------------------------------------------------------

struct SWindowEditLine : public SWindow
{
	UI_RECORD_METHODS(SWindowEditLine, 0x1106C342, 0x11075B83);

public:
	nstl::string szEnterReaction;
	SUIStateSequence enterStates;
	nstl::string szEscapeReaction;
	SUIStateSequence escapeStates;

	int Serialize(IBinSaver &saver) override;
};

struct SWindowEditLineShared : public SWindowShared
{
	DB_RECORD_METHODS(SWindowEditLineShared, 0x1106C340);

public:
	nstl::string szText; // read by nothing
	int32_t nValue = 0;  // read by nothing
	uint32_t caretColour = 0;
	uint32_t selectionColour = 0;
	int32_t nLeftMargin = 0;
	int32_t nRightMargin = 0;
	int32_t nTopMargin = 0;
	int32_t nMaxLength = -1; // -1: no limit
	uint8_t bScrolls = 0;
	int32_t nCharacterFilter = 0;

	int Serialize(IBinSaver &saver) override;
};

// ---- Console windows ------------------------------------------------------------------

struct SWindowConsole : public SWindow
{
	UI_RECORD_METHODS(SWindowConsole, 0x1106C304, 0x11075B82);

public:
	int Serialize(IBinSaver &saver) override;
};

struct SWindowConsoleShared : public SWindowShared
{
	DB_RECORD_METHODS(SWindowConsoleShared, 0x1106C303);

public:
	int32_t nValue = 0;
	CRecordRef<SWindowEditLine> inputLine;
	SUIStateSequence states; // the screen keeps them as "ShowConsole"

	int Serialize(IBinSaver &saver) override;
};

struct SWindowConsoleOutput : public SWindow
{
	UI_RECORD_METHODS(SWindowConsoleOutput, 0x11095B01, 0x11095B00);

public:
	int Serialize(IBinSaver &saver) override;
};

struct SWindowConsoleOutputShared : public SWindowShared
{
	DB_RECORD_METHODS(SWindowConsoleOutputShared, 0x11095B02);

public:
	uint8_t bFlag = 0;

	int Serialize(IBinSaver &saver) override;
};

// ---- Screen window ----------------------------------------------------------------------

struct SNamedReaction
{
	nstl::string szName;
	CRecordRef<SMessageReactionBase> reaction;

	int Serialize(IBinSaver &saver);
};

struct SScreenReactions
{
	nstl::vector<SNamedReaction> reactions;
	CRecordRef<SScript> script;

	int Serialize(IBinSaver &saver);
};

struct SNamedStateSequence
{
	nstl::string szName;
	SUIStateSequence states;

	int Serialize(IBinSaver &saver);
};

struct SWindowScreen : public SWindow, public NUI::IScreenRecord
{
	UI_RECORD_METHODS(SWindowScreen, 0x1106BC4A, 0x11075B80);

public:
	void GetScreenSetup(NUI::SScreenSetup *setup) const override;

	SScreenReactions reactions;
	nstl::vector<SNamedStateSequence> namedStates;
	int32_t nValue = 0;

	int Serialize(IBinSaver &saver) override;
};

struct SWindowScreenShared : public SWindowShared
{
	DB_RECORD_METHODS(SWindowScreenShared, 0x1106BC48);

public:
	int Serialize(IBinSaver &saver) override;
};

} // namespace NDb
