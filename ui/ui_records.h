#pragma once
// The records every window is built from. A window has an instance record
// (SWindow or a record derived from it: what one window is) and a shared
// record (SWindowShared or derived: how a kind of window looks). Windows work
// on their own clone of the instance record; shared records never change.
#include <cstdint>

#include "fileio/text_records.h"
#include "misc/nstl/vector.h"
#include "ui/ui_part_records.h"
#include "ui/ui_record_base.h"

namespace NDb
{

// Shared window records: no fields at this level.
struct SWindowBaseShared : public CResource
{
	int Serialize(IBinSaver &) override { return 0; }
};

struct SWindowBaseDesc : public SUIDesc
{
	CRecordRef<SWindowBaseShared> shared;

	int Serialize(IBinSaver &saver) override;
};

// A list of UI states to run on a window.
struct SUIStateSequence
{
	nstl::vector<CRecordRef<SUIStateBase>> states;
	// Kept by the running sequence: playing forward with it set, the sequence
	// does not count as running.
	uint8_t bFlag = 0;

	int Serialize(IBinSaver &saver);
};

// One game-message subscription of a window.
struct SWindowMessageHandler
{
	nstl::string szMessage;
	nstl::string szReaction; // empty or " ": none
	SUIStateSequence states;
	uint8_t bWaitForStates = 0;
	uint8_t bNewRun = 0;

	int Serialize(IBinSaver &saver);
};

// The look of a kind of window.
struct SWindowShared : public SWindowBaseShared
{
	nstl::vector<CRecordRef<SUIDesc>> children;
	CRecordRef<SBackground> background;
	CRecordRef<SBackground> topPart;
	uint8_t bIgnoresMouse = 0;
	SUIPlacement defaultPlacement;
	nstl::vector<CVec2> hitShape; // polygon relative to the top-left corner; empty: the whole rectangle
	uint8_t bDoubleClickAsClick = 0;

	int Serialize(IBinSaver &saver) override;
};

// One window.
struct SWindow : public SWindowBaseDesc
{
	nstl::string szName;
	CRecordRef<SText> tooltip;
	uint8_t bVisible = 1;
	int32_t nPriority = 0;
	nstl::vector<SWindowMessageHandler> messageHandlers;
	SUIPlacement placement;
	uint8_t bEnabled = 1;
	CRecordRef<SForegroundTextString> text;

	int Serialize(IBinSaver &saver) override;
};

// The plain window and its look: no fields of their own.
struct SWindowSimple : public SWindow
{
	UI_RECORD_METHODS(SWindowSimple, 0x1107C380, 0x110772C1);

public:
	int Serialize(IBinSaver &saver) override;
};

struct SWindowSimpleShared : public SWindowShared
{
	DB_RECORD_METHODS(SWindowSimpleShared, 0x11082C40);

public:
	int Serialize(IBinSaver &saver) override;
};

// Records that only get loaded: a window's 3-D object and its sizes.
struct SWin3DObjSizeDesc : public CResource
{
	DB_RECORD_METHODS(SWin3DObjSizeDesc, 0x1611E480);

public:
	int32_t nFirst = 0;  // chunk 2
	int32_t nSecond = 0; // chunk 1

	int Serialize(IBinSaver &saver) override;
};

struct SWin3DObj : public CResource
{
	DB_RECORD_METHODS(SWin3DObj, 0x1611E481);

public:
	struct SEntry
	{
		CRecordRef<SWin3DObjSizeDesc> size;
		struct SBlock
		{
			uint8_t bytes[64] = {};
		} block;

		int Serialize(IBinSaver &saver);
	};
	CIdRecordRef<MODEL_RECORD_ID> model;
	nstl::vector<SEntry> entries;

	int Serialize(IBinSaver &saver) override;
};

// ---- Tooltip contexts and the interface's constants -----------------------------------

struct STooltipContext : public CResource
{
	DB_RECORD_METHODS(STooltipContext, 0x15087B80);

public:
	CRecordRef<SWindow> tooltipWindow;
	nstl::vector<CRecordRef<SUIStateBase>> states;
	int32_t nRadius = 0;   // screen pixels
	int32_t nDelay = 0;    // milliseconds
	int32_t nMaxWidth = 0; // virtual units
	float fRatio = 0;      // width to height

	int Serialize(IBinSaver &saver) override;
};

// The constants of the interface: the tooltip contexts and the windows of
// the console, the debug container and the statistics. Its class id is this
// program's own, so that the data can hold one.
struct SUIGameConsts : public CResource
{
	DB_RECORD_METHODS(SUIGameConsts, 0x1109BC81);

public:
	nstl::vector<CRecordRef<STooltipContext>> tooltipContexts;
	CRecordRef<SWindow> consoleWindow;
	CRecordRef<SWindow> debugContainer;
	CRecordRef<SWindow> statsWindow;

	int Serialize(IBinSaver &saver) override;
};
extern const SFieldInfo UI_STATE_SEQUENCE_FIELDS[2];
extern const SFieldInfo WINDOW_SHARED_FIELDS[8];
extern const SFieldInfo WINDOW_FIELDS[9];
} // namespace NDb
