#pragma once
// The records of the pieces windows are made of and of the behaviour attached
// to them: backgrounds, foreground text and text formats, UI states (each
// makes an effector when a state sequence starts), message reactions, message
// checks, tooltip contexts, and the interface's constants record.
#include <cstdint>

#include "fileio/text_records.h"
#include "misc/nstl/vector.h"
#include "ui/ui_record_base.h"

namespace NDb
{
// ---- Backgrounds ---------------------------------------------------------

struct SBackground : public SUIDesc
{
	CTextureRef texture;
	uint32_t colour = 0; // ARGB of every textured rectangle

	int Serialize(IBinSaver &saver) override;
};

// The whole texture stretched over the window.
struct SBackgroundSimpleScallingTexture : public SBackground
{
	UI_RECORD_METHODS(SBackgroundSimpleScallingTexture, 0x1106CB03, 0x11075B40);

public:
	int Serialize(IBinSaver &saver) override;
};

// The texture at its own size, cut to the window.
struct SBackgroundSimpleTexture : public SBackground
{
	UI_RECORD_METHODS(SBackgroundSimpleTexture, 0x1106F441, 0x11075B41);

public:
	int32_t nHorizontalMode = 0; // 0 from the left, 2 against the right
	int32_t nVerticalMode = 0;   // 0 from the top, 2 against the bottom

	int Serialize(IBinSaver &saver) override;
};

struct SBackgroundTile
{
	CVec2 tileSize;
	CTRect<float> textureRect;
	CTRect<float> screenRect; // recomputed at every layout
	int32_t nValue = 0;       // read by nothing

	int Serialize(IBinSaver &saver);
};

// A frame of nine tiled pieces.
struct SBackgroundTiledTexture : public SBackground
{
	UI_RECORD_METHODS(SBackgroundTiledTexture, 0x1106CB02, 0x11075B42);

public:
	SBackgroundTile topLeft, topRight, bottomLeft, bottomRight;
	SBackgroundTile top, left, right, bottom, centre;

	int Serialize(IBinSaver &saver) override;
};

// ---- Foreground text -------------------------------------------------------

struct SForegroundTextStringShared : public CResource
{
	DB_RECORD_METHODS(SForegroundTextStringShared, 0x1106CB40);

public:
	CRecordRef<SText> text; // read by nothing
	SUIPlacement placement;
	CRecordRef<SText> prefix; // put in front of the window's own text

	int Serialize(IBinSaver &saver) override;
};

// The text part of one window.
struct SForegroundTextString : public SUIDesc
{
	UI_RECORD_METHODS(SForegroundTextString, 0x1106CB42, 0x11075B43);

public:
	CRecordRef<SText> text;
	CRecordRef<SForegroundTextStringShared> shared;

	int Serialize(IBinSaver &saver) override;
};

// A text format widgets refer to; nothing is ever made from it.
struct STextFormat : public SUIDesc
{
	UI_RECORD_METHODS(STextFormat, 0x17159C40, 0x17159C41);

public:
	SUIPlacement placement;
	CRecordRef<SText> text;

	int Serialize(IBinSaver &saver) override;
};

// ---- Message checks ----------------------------------------------------------------

struct SMessageCheckBase : public SUIDesc
{
	int Serialize(IBinSaver &saver) override;
};

struct SCheckIsWindowEnabled : public SMessageCheckBase
{
	UI_RECORD_METHODS(SCheckIsWindowEnabled, 0x15083380, 0x15083383);

public:
	nstl::string szWindow;
	nstl::string szParent;

	int Serialize(IBinSaver &saver) override;
};

struct SCheckIsWindowVisible : public SMessageCheckBase
{
	UI_RECORD_METHODS(SCheckIsWindowVisible, 0x110B3400, 0x110B5300);

public:
	nstl::string szWindow;
	nstl::string szParent;

	int Serialize(IBinSaver &saver) override;
};

struct SCheckIsTabActive : public SMessageCheckBase
{
	UI_RECORD_METHODS(SCheckIsTabActive, 0x170B6300, 0x170B6340);

public:
	nstl::string szTabControl;
	int32_t nTab = 0;

	int Serialize(IBinSaver &saver) override;
};

struct SCheckPreprogrammed : public SMessageCheckBase
{
	UI_RECORD_METHODS(SCheckPreprogrammed, 0x1106BC42, 0x11075CC5);

public:
	nstl::string szName;

	int Serialize(IBinSaver &saver) override;
};

struct SCheckRunScript : public SMessageCheckBase
{
	UI_RECORD_METHODS(SCheckRunScript, 0x1106BC41, 0x11075CC4);

public:
	nstl::string szScript;

	int Serialize(IBinSaver &saver) override;
};

// ---- Message reactions ---------------------------------------------------------

struct SMessageReactionBase : public SUIDesc
{
	int Serialize(IBinSaver &saver) override;
};

struct SARSendUIMessage : public SMessageReactionBase
{
	UI_RECORD_METHODS(SARSendUIMessage, 0x1106BC46, 0x11075CC2);

public:
	nstl::string szMessage;
	nstl::string szWindow;
	int32_t nValue = 0;

	int Serialize(IBinSaver &saver) override;
};

struct SARSendGameMessage : public SMessageReactionBase
{
	UI_RECORD_METHODS(SARSendGameMessage, 0x15084340, 0x15083400);

public:
	nstl::string szMessage;
	int32_t nValue = 0;

	int Serialize(IBinSaver &saver) override;
};

struct SARSetGlobalVar : public SMessageReactionBase
{
	UI_RECORD_METHODS(SARSetGlobalVar, 0x1106BC44, 0x11075CC0);

public:
	nstl::string szVariable;
	nstl::string szValue;

	int Serialize(IBinSaver &saver) override;
};

struct SARRemoveGlobalVar : public SMessageReactionBase
{
	UI_RECORD_METHODS(SARRemoveGlobalVar, 0x1106BC45, 0x11075CC1);

public:
	nstl::string szVariable;

	int Serialize(IBinSaver &saver) override;
};

struct SARSwitchTab : public SMessageReactionBase
{
	UI_RECORD_METHODS(SARSwitchTab, 0x15083384, 0x15084341);

public:
	nstl::string szTabControl;
	int32_t nTab = 0;

	int Serialize(IBinSaver &saver) override;
};

struct SMessageReactionList
{
	nstl::vector<CRecordRef<SMessageReactionBase>> reactions;

	int Serialize(IBinSaver &saver);
};

struct SMessageReactionBranch
{
	int32_t nValue = 0;
	SMessageReactionList reactions;

	int Serialize(IBinSaver &saver);
};

// Before, the branch the check picks, after.
struct SMessageReactionComplex : public SMessageReactionBase
{
	UI_RECORD_METHODS(SMessageReactionComplex, 0x1106BC43, 0x11075CC3);

public:
	nstl::vector<SMessageReactionBranch> branches;
	CRecordRef<SMessageCheckBase> check;
	SMessageReactionList before;
	SMessageReactionList after;

	int Serialize(IBinSaver &saver) override;
};

// ---- UI states ---------------------------------------------------------------

struct SUIStateBase : public SUIDesc
{
	SNeverRecordRef shared; // no record type of its kind exists

	int Serialize(IBinSaver &saver) override;
};

struct SUISMoveTo : public SUIStateBase
{
	UI_RECORD_METHODS(SUISMoveTo, 0x11075C00, 0x11075C01);

public:
	SOptional<CVec2> offset;
	SOptional<float> duration; // milliseconds
	SOptional<nstl::string> window;

	int Serialize(IBinSaver &saver) override;
};

struct SUISRunReaction : public SUIStateBase
{
	UI_RECORD_METHODS(SUISRunReaction, 0x11075C05, 0x11075C04);

public:
	SOptional<nstl::string> forward;
	SOptional<nstl::string> backward;

	int Serialize(IBinSaver &saver) override;
};

struct SUISDirectRunReaction : public SUIStateBase
{
	UI_RECORD_METHODS(SUISDirectRunReaction, 0x210C5480, 0x210C5AC0);

public:
	CRecordRef<SMessageReactionBase> forward;
	CRecordRef<SMessageReactionBase> backward;

	int Serialize(IBinSaver &saver) override;
};

struct SUISSendUIMessage : public SUIStateBase
{
	UI_RECORD_METHODS(SUISSendUIMessage, 0x11075C07, 0x11075C06);

public:
	SOptional<nstl::string> message;
	SOptional<nstl::string> window;
	SOptional<int32_t> forwardValue;
	SOptional<int32_t> backwardValue;

	int Serialize(IBinSaver &saver) override;
};

struct SUIConsoleCommand : public SUIStateBase
{
	UI_RECORD_METHODS(SUIConsoleCommand, 0x110953C1, 0x110953C0);

public:
	nstl::string szEditLine;

	int Serialize(IBinSaver &saver) override;
};

struct SUISButtonSubstate : public SUIStateBase
{
	UI_RECORD_METHODS(SUISButtonSubstate, 0x170AE340, 0x170AE341);

public:
	int32_t nSubstate = 0;
	float fDuration = 0; // milliseconds
	SOptional<nstl::string> button;

	int Serialize(IBinSaver &saver) override;
};

} // namespace NDb
