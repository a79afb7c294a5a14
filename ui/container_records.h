/*
 * Plain data that describes widgets before they are built. Each widget has two records, one
 * derived from SWindow and one from SWindowShared. Records point at the records of their parts
 * through CRecordRef, so a whole widget is reached by following references: a list control leads
 * to a scroll bar, a scroll bar to its step buttons and slider, and a slider to its lever. The
 * plain container, the list control and the tree extend one common base pair, so they have the
 * same spacing, markers and selection states.
 */
#pragma once
// The records of the containers and the widgets built on them: scrollable
// containers, list control, header and item, one-level tree, combo box,
// scroll bar and slider, tab control, progress bars, movie player, tooltip,
// text view and statistics window.
#include <cstdint>

#include "fileio/text_records.h"
#include "misc/nstl/vector.h"
#include "ui/ui_part_records.h"
#include "ui/ui_records.h"
#include "ui/widget_records.h"

namespace NDb
{
// ---- Scroll bar and slider -----------------------------------------------------------

struct SWindowSlider : public SWindow
{
	UI_RECORD_METHODS(SWindowSlider, 0x1106C400, 0x11075B8A);

public:
	int Serialize(IBinSaver &saver) override;
};

struct SWindowSliderShared : public SWindowShared
{
	DB_RECORD_METHODS(SWindowSliderShared, 0x1106C401);

public:
	// A zero byte, the default, means the slider is not horizontal.
	uint8_t bHorizontal = 0;
	CRecordRef<SWindowMSButton> lever;
	// A floor on the lever's length. Being virtual, 32 units cover more or fewer pixels depending
	// on how the virtual screen is scaled.
	float fMinLeverLength = 32.0f; // virtual units

	int Serialize(IBinSaver &saver) override;
};

struct SWindowScrollBar : public SWindow
{
	UI_RECORD_METHODS(SWindowScrollBar, 0x1106C384, 0x11075B89);

public:
	// Held by value; a CEffectorSequence built from such a list gets one step per state, in the
	// same order.
	SUIStateSequence states;

	int Serialize(IBinSaver &saver) override;
};

struct SWindowScrollBarShared : public SWindowShared
{
	DB_RECORD_METHODS(SWindowScrollBarShared, 0x1106C383);

public:
	float fSpeed = 0;
	// Both step buttons have the same type, so swapping the two references would still compile and
	// exchange the buttons unnoticed.
	CRecordRef<SWindowMSButton> stepButton8;
	CRecordRef<SWindowMSButton> stepButton7;
	CRecordRef<SWindowSlider> slider;

	int Serialize(IBinSaver &saver) override;
};

// ---- Scrollable containers ----------------------------------------------------------

struct SWindowScrollableContainerBase : public SWindow
{
	SUIStateSequence selectionStates; // started when an item becomes selected

	int Serialize(IBinSaver &saver) override;
};

// Has no DB_RECORD_METHODS of its own: the container, list and tree shared records derive from it
// and supply theirs.
struct SWindowScrollableContainerBaseShared : public SWindowShared
{
	int32_t nItemSpacing = 0;
	CRecordRef<SWindowScrollBar> scrollBar;
	CRecordRef<SWindow> view; // built twice: the view and the content inside it
	CRecordRef<SWindow> selectionMarker;
	CRecordRef<SWindow> hoverMarker;

	int Serialize(IBinSaver &saver) override;
};

// Adds no fields to the base. It gives the plain container a concrete record type, distinct from
// the list control and the tree that share that base.
struct SWindowScrollableContainer : public SWindowScrollableContainerBase
{
	UI_RECORD_METHODS(SWindowScrollableContainer, 0x1107C381, 0x170AF301);

public:
	int Serialize(IBinSaver &saver) override;
};

struct SWindowScrollableContainerShared : public SWindowScrollableContainerBaseShared
{
	DB_RECORD_METHODS(SWindowScrollableContainerShared, 0x170AF300);

public:
	int Serialize(IBinSaver &saver) override;
};

// ---- List control, header and item -------------------------------------------------

struct SWindowListHeader : public SWindow
{
	UI_RECORD_METHODS(SWindowListHeader, 0x1106C2C2, 0x11075B84);

public:
	int Serialize(IBinSaver &saver) override;
};

struct SWindowListHeaderShared : public SWindowShared
{
	DB_RECORD_METHODS(SWindowListHeaderShared, 0x1106C2C0);

public:
	CRecordRef<SWindow> window7;
	CRecordRef<SWindow> window6;
	// The cells of SWindowListItemShared follow the same one-per-column rule, so a new column
	// means extending both vectors: a list of three columns needs three buttons here and three
	// cells there.
	nstl::vector<CRecordRef<SWindowMSButton>> columns; // one header button per column

	int Serialize(IBinSaver &saver) override;
};

struct SWindowListItem : public SWindow
{
	UI_RECORD_METHODS(SWindowListItem, 0x1106C2C3, 0x11075B85);

public:
	int Serialize(IBinSaver &saver) override;
};

struct SWindowListItemShared : public SWindowShared
{
	DB_RECORD_METHODS(SWindowListItemShared, 0x170CC480);

public:
	nstl::vector<CRecordRef<SWindow>> cells; // one window per column

	int Serialize(IBinSaver &saver) override;
};

struct SWindowListCtrl : public SWindowScrollableContainerBase
{
	UI_RECORD_METHODS(SWindowListCtrl, 0x1106C302, 0x11075B86);

public:
	int Serialize(IBinSaver &saver) override;
};

// The shared half of SWindowListCtrl, despite the different suffix. The scroll bar, view and
// markers are inherited.
struct SWindowListSharedData : public SWindowScrollableContainerBaseShared
{
	DB_RECORD_METHODS(SWindowListSharedData, 0x1106C301);

public:
	// One item record serves the whole list; the rows themselves are not described here.
	CRecordRef<SWindowListItem> item;
	CRecordRef<SWindowListHeader> header;

	int Serialize(IBinSaver &saver) override;
};

// ---- One-level tree ------------------------------------------------------------------

struct SWindow1LvlTreeControl : public SWindowScrollableContainerBase
{
	UI_RECORD_METHODS(SWindow1LvlTreeControl, 0x1106C3C1, 0x11075B81);

public:
	int Serialize(IBinSaver &saver) override;
};

// Inherits the scroll bar, view and markers just as the list control does, and adds two plain
// windows of its own.
struct SWindow1LvlTreeControlShared : public SWindowScrollableContainerBaseShared
{
	DB_RECORD_METHODS(SWindow1LvlTreeControlShared, 0x1106C3C0);

public:
	CRecordRef<SWindow> window5;
	CRecordRef<SWindow> window4;

	int Serialize(IBinSaver &saver) override;
};

// ---- Combo box ---------------------------------------------------------------------------

struct SWindowComboBox : public SWindow
{
	UI_RECORD_METHODS(SWindowComboBox, 0x17122381, 0x17122340);

public:
	// The open list is ordered against the root's other children and not against the combo box's
	// own, so this value has to be chosen with the whole screen in mind.
	int32_t nListPriority = 0; // of the open list among the root's children

	int Serialize(IBinSaver &saver) override;
};

struct SWindowComboBoxShared : public SWindowShared
{
	DB_RECORD_METHODS(SWindowComboBoxShared, 0x17122380);

public:
	CRecordRef<SWindow> itemWindow;
	CRecordRef<SWindowMSButton> button;
	// A complete list control record, so the scroll bar, item and header are described there and
	// not repeated here.
	CRecordRef<SWindowListCtrl> list;

	int Serialize(IBinSaver &saver) override;
};

// ---- Tab control ---------------------------------------------------------------------------

struct STabDesc
{
	CRecordRef<SWindow> page;
	nstl::string szHeader;

	// Not an override: the struct has no base class and lives by value in the tab control's
	// vector.
	int Serialize(IBinSaver &saver);
};

struct SWindowTabControl : public SWindow
{
	UI_RECORD_METHODS(SWindowTabControl, 0x1106C442, 0x11075B8B);

public:
	// Pages and captions belong to the instance record, while the parts that present the headers
	// are in the shared one.
	nstl::vector<STabDesc> tabs;

	int Serialize(IBinSaver &saver) override;
};

struct SWindowTabControlShared : public SWindowShared
{
	DB_RECORD_METHODS(SWindowTabControlShared, 0x1106C440);

public:
	// Typed as the container base, so the reference can name a plain container, a list control or
	// a tree.
	CRecordRef<SWindowScrollableContainerBase> headers;
	CRecordRef<SWindow> window;
	// A single button record for the headers; the captions differ through szHeader of each
	// STabDesc.
	CRecordRef<SWindowMSButton> headerButton;

	int Serialize(IBinSaver &saver) override;
};

// ---- Progress bars -------------------------------------------------------------------------

struct SWindowProgressBar : public SWindow
{
	UI_RECORD_METHODS(SWindowProgressBar, 0x1106C402, 0x11075B88);

public:
	// A fraction and not a percentage: half full is 0.5, while 50 lies far outside the range.
	float fPosition = 0; // 0 to 1

	int Serialize(IBinSaver &saver) override;
};

struct SWindowProgressBarShared : public SWindowShared
{
	DB_RECORD_METHODS(SWindowProgressBarShared, 0x1106C405);

public:
	CRecordRef<SBackground> filled;
	CRecordRef<SBackground> empty;

	int Serialize(IBinSaver &saver) override;
};

// Where SWindowProgressBar has one position, this bar carries a list of values, and its
// backgrounds come from a list of thresholds instead of a filled and empty pair.
struct SWindowMultiTextureProgressBar : public SWindow
{
	UI_RECORD_METHODS(SWindowMultiTextureProgressBar, 0x150A0AC2, 0x170A53C0);

public:
	nstl::vector<float> values;
	uint8_t bSingleValue = 1;
	float fCellWidth = 0;

	int Serialize(IBinSaver &saver) override;
};

// Ties a background to a threshold. Like STabDesc it is a plain element held by value in its
// owner's vector.
struct SProgressBarTexture
{
	float fThreshold = 0;
	CRecordRef<SBackground> background;

	int Serialize(IBinSaver &saver);
};

struct SWindowMultiTextureProgressBarShared : public SWindowShared
{
	DB_RECORD_METHODS(SWindowMultiTextureProgressBarShared, 0x150A0AC1);

public:
	nstl::vector<SProgressBarTexture> textures;

	int Serialize(IBinSaver &saver) override;
};

// ---- Movie player, tooltip, text view, statistics -----------------------------------------

struct SWindowPlayer : public SWindow
{
	UI_RECORD_METHODS(SWindowPlayer, 0x170A7B81, 0x170A7B82);

public:
	nstl::string szPlayList;
	uint8_t bKeepAspect = 1;

	int Serialize(IBinSaver &saver) override;
};

// Adds no fields: the play list and the aspect flag are both in the instance record.
struct SWindowPlayerShared : public SWindowShared
{
	DB_RECORD_METHODS(SWindowPlayerShared, 0x170A7B80);

public:
	int Serialize(IBinSaver &saver) override;
};

struct SWindowTooltip : public SWindow
{
	UI_RECORD_METHODS(SWindowTooltip, 0x1106C40A, 0x11075B8D);

public:
	int Serialize(IBinSaver &saver) override;
};

struct SWindowTooltipShared : public SWindowShared
{
	DB_RECORD_METHODS(SWindowTooltipShared, 0x1106C409);

public:
	// Neither vector has an initialiser here, so a new record starts with whatever CVec2's default
	// constructor gives.
	CVec2 textOffset; // left and top margin of the text
	CVec2 farMargins; // right and bottom margin added to the text's size

	int Serialize(IBinSaver &saver) override;
};

struct SWindowTextView : public SWindow
{
	UI_RECORD_METHODS(SWindowTextView, 0x1106C3C4, 0x11075B8C);

public:
	CRecordRef<SText> text;
	uint8_t bFitHeight = 1;
	CRecordRef<STextFormat> textFormat;

	int Serialize(IBinSaver &saver) override;
};

struct SWindowTextViewShared : public SWindowShared
{
	DB_RECORD_METHODS(SWindowTextViewShared, 0x1106C3C2);

public:
	int32_t nValue9 = 0;
	int32_t nValue8 = 0;
	// A string held inline, separate from the SText record that the instance record refers to.
	nstl::string szText;
	int32_t nValue7 = 0;

	int Serialize(IBinSaver &saver) override;
};

struct SWindowStatsSystem : public SWindow
{
	UI_RECORD_METHODS(SWindowStatsSystem, 0x110AC4C0, 0x110AC482);

public:
	int Serialize(IBinSaver &saver) override;
};

// Neither statistics record adds a field to its base; only their types set them apart.
struct SWindowStatsSystemShared : public SWindowShared
{
	DB_RECORD_METHODS(SWindowStatsSystemShared, 0x110AC480);

public:
	int Serialize(IBinSaver &saver) override;
};
} // namespace NDb
