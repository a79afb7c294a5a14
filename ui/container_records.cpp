/*
 * Describes the stored form of the composite window records, from sliders and lists to tab
 * controls, progress bars and text views. Each record class is registered twice: under its typeID,
 * and by name with a table of its fields. The Serialize methods pass the same fields to the saver,
 * so an id has to agree between the table and the method. Window records come as an instance and a
 * shared half, and each nests its base part as a level of its own. Ids therefore have to be unique
 * only within one level.
 */
#include "ui/container_records.h"

#include "misc/class_registry.h"

// The macro spells out NDb:: because the list below stands outside that namespace.
#define UI_REGISTER_RECORD(ClassName) REGISTER_CLASS(NDb::ClassName::typeID, NDb::ClassName)
// A new record class needs a line here and another in the REGISTER_RECORD_SOURCE list. The two
// container base classes, STabDesc and SProgressBarTexture are in neither list, as they are stored
// only as parts of other records.
UI_REGISTER_RECORD(SWindowSlider)
UI_REGISTER_RECORD(SWindowSliderShared)
UI_REGISTER_RECORD(SWindowScrollBar)
UI_REGISTER_RECORD(SWindowScrollBarShared)
UI_REGISTER_RECORD(SWindowScrollableContainer)
UI_REGISTER_RECORD(SWindowScrollableContainerShared)
UI_REGISTER_RECORD(SWindowListHeader)
UI_REGISTER_RECORD(SWindowListHeaderShared)
UI_REGISTER_RECORD(SWindowListItem)
UI_REGISTER_RECORD(SWindowListItemShared)
UI_REGISTER_RECORD(SWindowListCtrl)
UI_REGISTER_RECORD(SWindowListSharedData)
UI_REGISTER_RECORD(SWindow1LvlTreeControl)
UI_REGISTER_RECORD(SWindow1LvlTreeControlShared)
UI_REGISTER_RECORD(SWindowComboBox)
UI_REGISTER_RECORD(SWindowComboBoxShared)
UI_REGISTER_RECORD(SWindowTabControl)
UI_REGISTER_RECORD(SWindowTabControlShared)
UI_REGISTER_RECORD(SWindowProgressBar)
UI_REGISTER_RECORD(SWindowProgressBarShared)
UI_REGISTER_RECORD(SWindowMultiTextureProgressBar)
UI_REGISTER_RECORD(SWindowMultiTextureProgressBarShared)
UI_REGISTER_RECORD(SWindowPlayer)
UI_REGISTER_RECORD(SWindowPlayerShared)
UI_REGISTER_RECORD(SWindowTooltip)
UI_REGISTER_RECORD(SWindowTooltipShared)
UI_REGISTER_RECORD(SWindowTextView)
UI_REGISTER_RECORD(SWindowTextViewShared)
UI_REGISTER_RECORD(SWindowStatsSystem)
UI_REGISTER_RECORD(SWindowStatsSystemShared)
#undef UI_REGISTER_RECORD
DEFINE_REGISTRATION_UNIT(UIContainerRecords)

namespace NDb
{
namespace
{
using K = EFieldKind;
// Stands for what AddBase<SWindow> handles in the Serialize methods. It takes id 1, so a window
// record's own fields have to start at 2 or above.
constexpr SFieldInfo INSTANCE_PART = {1, "Window", K::Struct, WINDOW_FIELDS};
constexpr SFieldInfo SHARED_PART = {1, "Shared", K::Struct, WINDOW_SHARED_FIELDS};
// The whole table of a record that adds nothing to SWindow, such as SWindowSlider. It pairs with
// UI_BASE_ONLY_SERIALIZE: giving such a record a field means replacing both, the table here and
// the generated method.
constexpr SFieldInfo INSTANCE_ONLY[] = {INSTANCE_PART};
constexpr SFieldInfo SHARED_ONLY[] = {SHARED_PART};
// The sequence is a struct inside the record, not a reference to another one, so its own field
// table is nested under the given id.
constexpr SFieldInfo SEQUENCE(uint8_t id, const char *name) { return {id, name, K::Struct, UI_STATE_SEQUENCE_FIELDS}; }
// The empty braces are the nested field list: a referenced record is described by its own table. T
// is kept only as the IsRecordOf<T> function, which lets one SFieldInfo type describe references
// to different record classes.
template <class T> constexpr SFieldInfo REF(uint8_t id, const char *name) { return {id, name, K::RecordRef, {}, &IsRecordOf<T>}; }

// Scroll bar and slider.
constexpr SFieldInfo SLIDER_SHARED_FIELDS[] = {
	SHARED_PART, {4, "Horizontal", K::Bool}, REF<SWindowMSButton>(5, "Lever"), {6, "MinLeverLength", K::Float}};
constexpr SFieldInfo SCROLL_BAR_FIELDS[] = {INSTANCE_PART, SEQUENCE(4, "States")};
// The second step button has the lower id: 7 is SecondStepButton and 8 is FirstStepButton. The
// members stepButton7 and stepButton8 are named by id, so this table is where their roles can be
// read.
constexpr SFieldInfo SCROLL_BAR_SHARED_FIELDS[] = {
	SHARED_PART,
	{6, "Speed", K::Float},
	REF<SWindowMSButton>(7, "SecondStepButton"),
	REF<SWindowMSButton>(8, "FirstStepButton"),
	REF<SWindowSlider>(9, "Slider"),
};

// Scrollable containers and what is built on them.
constexpr SFieldInfo CONTAINER_BASE_FIELDS[] = {INSTANCE_PART, SEQUENCE(3, "SelectionStates")};
// Containers add a level between the record and its window. In a SWindowListCtrl the selection
// states are at 1, then 3, and the plain window fields at 1, then 1.
constexpr SFieldInfo CONTAINER_PART = {1, "Container", K::Struct, CONTAINER_BASE_FIELDS};
constexpr SFieldInfo CONTAINER_ONLY[] = {CONTAINER_PART};
// The ids jump from 9 to 11, as in SWindowScrollableContainerBaseShared::Serialize.
constexpr SFieldInfo CONTAINER_BASE_SHARED_FIELDS[] = {
	SHARED_PART,
	REF<SWindowScrollBar>(6, "ScrollBar"),
	REF<SWindow>(7, "View"),
	REF<SWindow>(8, "SelectionMarker"),
	{9, "ItemSpacing", K::Int},
	REF<SWindow>(11, "HoverMarker"),
};
// The shared half is wrapped in the same way, so lists and trees can number their own fields
// without regard to the ids 6 to 11 used inside.
constexpr SFieldInfo CONTAINER_SHARED_PART = {1, "ContainerShared", K::Struct, CONTAINER_BASE_SHARED_FIELDS};
constexpr SFieldInfo CONTAINER_SHARED_ONLY[] = {CONTAINER_SHARED_PART};
// A vector's elements are described by a table of their own with the single id 1. This one and
// WINDOW_ITEM differ only in the record class referred to: header columns are buttons, the cells
// of a list item plain windows.
constexpr SFieldInfo BUTTON_ITEM[] = {REF<SWindowMSButton>(1, "Item")};
constexpr SFieldInfo WINDOW_ITEM[] = {REF<SWindow>(1, "Item")};
constexpr SFieldInfo HEADER_SHARED_FIELDS[] = {
	SHARED_PART, REF<SWindow>(6, "Window6"), REF<SWindow>(7, "Window7"), {8, "Columns", K::Vector, BUTTON_ITEM}};
constexpr SFieldInfo ITEM_SHARED_FIELDS[] = {SHARED_PART, {4, "Cells", K::Vector, WINDOW_ITEM}};
// Header has id 11, like HoverMarker in the container part. They do not clash, because HoverMarker
// lies one level deeper, at 1, then 11.
constexpr SFieldInfo LIST_SHARED_FIELDS[] = {
	CONTAINER_SHARED_PART, REF<SWindowListItem>(10, "Item"), REF<SWindowListHeader>(11, "Header")};
// Ids 4 and 5 are lower than those of the container fields but belong to the outer level, beside
// the container part.
constexpr SFieldInfo TREE_SHARED_FIELDS[] = {CONTAINER_SHARED_PART, REF<SWindow>(4, "Window4"), REF<SWindow>(5, "Window5")};
constexpr SFieldInfo COMBO_FIELDS[] = {INSTANCE_PART, {2, "ListPriority", K::Int}};
constexpr SFieldInfo COMBO_SHARED_FIELDS[] = {
	SHARED_PART, REF<SWindowMSButton>(6, "Button"), REF<SWindow>(7, "ItemWindow"), REF<SWindowListCtrl>(8, "List")};

// Tabs.
constexpr SFieldInfo TAB_FIELDS[] = {REF<SWindow>(3, "Page"), {4, "Header", K::String}};
// A tab's page is found through three levels: Tabs at 3 in the control, the element at 1, then
// Page at 3 in the tab itself. TAB_FIELDS has no base part, since STabDesc is not a window.
constexpr SFieldInfo TAB_ITEM[] = {{1, "Tab", K::Struct, TAB_FIELDS}};
constexpr SFieldInfo TAB_CONTROL_FIELDS[] = {INSTANCE_PART, {3, "Tabs", K::Vector, TAB_ITEM}};
// Headers is typed by the container base, which is not registered as a record here. What it refers
// to is a record derived from that base, such as SWindowListCtrl.
constexpr SFieldInfo TAB_CONTROL_SHARED_FIELDS[] = {
	SHARED_PART,
	REF<SWindowScrollableContainerBase>(5, "Headers"),
	REF<SWindowMSButton>(6, "HeaderButton"),
	REF<SWindow>(7, "Window"),
};

// Progress bars.
constexpr SFieldInfo PROGRESS_FIELDS[] = {INSTANCE_PART, {3, "Position", K::Float}};
constexpr SFieldInfo PROGRESS_SHARED_FIELDS[] = {SHARED_PART, REF<SBackground>(4, "Filled"), REF<SBackground>(5, "Empty")};
constexpr SFieldInfo VALUE_ITEM[] = {{1, "Value", K::Float}};
// Values holds bare floats and is a RawVector, while the vectors of references or structs in the
// other tables are K::Vector.
constexpr SFieldInfo MULTI_PROGRESS_FIELDS[] = {
	INSTANCE_PART, {5, "Values", K::RawVector, VALUE_ITEM}, {6, "SingleValue", K::Bool}, {7, "CellWidth", K::Float}};
constexpr SFieldInfo PROGRESS_TEXTURE_FIELDS[] = {REF<SBackground>(3, "Background"), {4, "Threshold", K::Float}};
// Nested like the tabs: each texture is a struct at 1 in its element, with the background at 3 and
// the threshold at 4.
constexpr SFieldInfo PROGRESS_TEXTURE_ITEM[] = {{1, "Texture", K::Struct, PROGRESS_TEXTURE_FIELDS}};
constexpr SFieldInfo MULTI_PROGRESS_SHARED_FIELDS[] = {SHARED_PART, {3, "Textures", K::Vector, PROGRESS_TEXTURE_ITEM}};

// Player, tooltip, text view.
constexpr SFieldInfo PLAYER_FIELDS[] = {INSTANCE_PART, {5, "KeepAspect", K::Bool}, {6, "PlayList", K::String}};
constexpr SFieldInfo TOOLTIP_SHARED_FIELDS[] = {SHARED_PART, {4, "TextOffset", K::Floats}, {5, "FarMargins", K::Floats}};
// Ids 7 to 9 are used by the shared half too, with other types: here 7 is a reference to a text
// record, there an integer. Each half must be read with its own table.
constexpr SFieldInfo TEXT_VIEW_FIELDS[] = {
	INSTANCE_PART, REF<SText>(7, "Text"), {8, "FitHeight", K::Bool}, REF<STextFormat>(9, "TextFormat")};
constexpr SFieldInfo TEXT_VIEW_SHARED_FIELDS[] = {
	SHARED_PART, {6, "Text", K::String}, {7, "Value7", K::Int}, {8, "Value8", K::Int}, {9, "Value9", K::Int}};
} // namespace

// Each line ties a class to its table. Scrollable containers, list controls and tree controls
// share CONTAINER_ONLY, because their instance halves add nothing to the container base; the
// differences are in the shared halves.
REGISTER_RECORD_SOURCE(SWindowSlider, "SWindowSlider", INSTANCE_ONLY)
REGISTER_RECORD_SOURCE(SWindowSliderShared, "SWindowSliderShared", SLIDER_SHARED_FIELDS)
REGISTER_RECORD_SOURCE(SWindowScrollBar, "SWindowScrollBar", SCROLL_BAR_FIELDS)
REGISTER_RECORD_SOURCE(SWindowScrollBarShared, "SWindowScrollBarShared", SCROLL_BAR_SHARED_FIELDS)
REGISTER_RECORD_SOURCE(SWindowScrollableContainer, "SWindowScrollableContainer", CONTAINER_ONLY)
REGISTER_RECORD_SOURCE(SWindowScrollableContainerShared, "SWindowScrollableContainerShared", CONTAINER_SHARED_ONLY)
REGISTER_RECORD_SOURCE(SWindowListHeader, "SWindowListHeader", INSTANCE_ONLY)
REGISTER_RECORD_SOURCE(SWindowListHeaderShared, "SWindowListHeaderShared", HEADER_SHARED_FIELDS)
REGISTER_RECORD_SOURCE(SWindowListItem, "SWindowListItem", INSTANCE_ONLY)
REGISTER_RECORD_SOURCE(SWindowListItemShared, "SWindowListItemShared", ITEM_SHARED_FIELDS)
REGISTER_RECORD_SOURCE(SWindowListCtrl, "SWindowListCtrl", CONTAINER_ONLY)
REGISTER_RECORD_SOURCE(SWindowListSharedData, "SWindowListSharedData", LIST_SHARED_FIELDS)
REGISTER_RECORD_SOURCE(SWindow1LvlTreeControl, "SWindow1LvlTreeControl", CONTAINER_ONLY)
REGISTER_RECORD_SOURCE(SWindow1LvlTreeControlShared, "SWindow1LvlTreeControlShared", TREE_SHARED_FIELDS)
REGISTER_RECORD_SOURCE(SWindowComboBox, "SWindowComboBox", COMBO_FIELDS)
REGISTER_RECORD_SOURCE(SWindowComboBoxShared, "SWindowComboBoxShared", COMBO_SHARED_FIELDS)
REGISTER_RECORD_SOURCE(SWindowTabControl, "SWindowTabControl", TAB_CONTROL_FIELDS)
REGISTER_RECORD_SOURCE(SWindowTabControlShared, "SWindowTabControlShared", TAB_CONTROL_SHARED_FIELDS)
REGISTER_RECORD_SOURCE(SWindowProgressBar, "SWindowProgressBar", PROGRESS_FIELDS)
REGISTER_RECORD_SOURCE(SWindowProgressBarShared, "SWindowProgressBarShared", PROGRESS_SHARED_FIELDS)
REGISTER_RECORD_SOURCE(SWindowMultiTextureProgressBar, "SWindowMultiTextureProgressBar", MULTI_PROGRESS_FIELDS)
REGISTER_RECORD_SOURCE(SWindowMultiTextureProgressBarShared, "SWindowMultiTextureProgressBarShared", MULTI_PROGRESS_SHARED_FIELDS)
REGISTER_RECORD_SOURCE(SWindowPlayer, "SWindowPlayer", PLAYER_FIELDS)
REGISTER_RECORD_SOURCE(SWindowPlayerShared, "SWindowPlayerShared", SHARED_ONLY)
REGISTER_RECORD_SOURCE(SWindowTooltip, "SWindowTooltip", INSTANCE_ONLY)
REGISTER_RECORD_SOURCE(SWindowTooltipShared, "SWindowTooltipShared", TOOLTIP_SHARED_FIELDS)
REGISTER_RECORD_SOURCE(SWindowTextView, "SWindowTextView", TEXT_VIEW_FIELDS)
REGISTER_RECORD_SOURCE(SWindowTextViewShared, "SWindowTextViewShared", TEXT_VIEW_SHARED_FIELDS)
REGISTER_RECORD_SOURCE(SWindowStatsSystem, "SWindowStatsSystem", INSTANCE_ONLY)
REGISTER_RECORD_SOURCE(SWindowStatsSystemShared, "SWindowStatsSystemShared", SHARED_ONLY)

// Records made of their base part alone.
#define UI_BASE_ONLY_SERIALIZE(ClassName, BaseName)                                                \
	int ClassName::Serialize(IBinSaver &saver)                                                     \
	{                                                                                              \
		saver.AddBase<BaseName>(this);                                                             \
		return 0;                                                                                  \
	}
UI_BASE_ONLY_SERIALIZE(SWindowSlider, SWindow)
UI_BASE_ONLY_SERIALIZE(SWindowScrollableContainer, SWindowScrollableContainerBase)
UI_BASE_ONLY_SERIALIZE(SWindowScrollableContainerShared, SWindowScrollableContainerBaseShared)
UI_BASE_ONLY_SERIALIZE(SWindowListHeader, SWindow)
UI_BASE_ONLY_SERIALIZE(SWindowListItem, SWindow)
UI_BASE_ONLY_SERIALIZE(SWindowListCtrl, SWindowScrollableContainerBase)
UI_BASE_ONLY_SERIALIZE(SWindow1LvlTreeControl, SWindowScrollableContainerBase)
UI_BASE_ONLY_SERIALIZE(SWindowPlayerShared, SWindowShared)
UI_BASE_ONLY_SERIALIZE(SWindowTooltip, SWindow)
UI_BASE_ONLY_SERIALIZE(SWindowStatsSystem, SWindow)
UI_BASE_ONLY_SERIALIZE(SWindowStatsSystemShared, SWindowShared)
#undef UI_BASE_ONLY_SERIALIZE

int SWindowSliderShared::Serialize(IBinSaver &saver)
{
	// The base call covers field 1 of SLIDER_SHARED_FIELDS, and the calls after it cover 4 to 6.
	saver.AddBase<SWindowShared>(this);
	saver.Add(4, &bHorizontal);
	saver.AddRecordRef(5, &lever);
	// Goes through AddUnlessAbsent, unlike the two fields before it, as a record may lack this
	// one.
	AddUnlessAbsent(saver, 6, &fMinLeverLength);
	return 0;
}

int SWindowScrollBar::Serialize(IBinSaver &saver)
{
	saver.AddBase<SWindow>(this);
	saver.Add(4, &states);
	return 0;
}

int SWindowScrollBarShared::Serialize(IBinSaver &saver)
{
	saver.AddBase<SWindowShared>(this);
	saver.Add(6, &fSpeed);
	saver.AddRecordRef(7, &stepButton7);
	saver.AddRecordRef(8, &stepButton8);
	saver.AddRecordRef(9, &slider);
	return 0;
}

// The scrollable container, list and tree records come here through AddBase, so a field added here
// becomes part of all three and belongs in CONTAINER_BASE_FIELDS.
int SWindowScrollableContainerBase::Serialize(IBinSaver &saver)
{
	saver.AddBase<SWindow>(this);
	saver.Add(3, &selectionStates);
	return 0;
}

// Likewise the shared part of SWindowScrollableContainerShared, SWindowListSharedData and
// SWindow1LvlTreeControlShared.
int SWindowScrollableContainerBaseShared::Serialize(IBinSaver &saver)
{
	saver.AddBase<SWindowShared>(this);
	saver.AddRecordRef(6, &scrollBar);
	saver.AddRecordRef(7, &view);
	saver.AddRecordRef(8, &selectionMarker);
	saver.Add(9, &nItemSpacing);
	saver.AddRecordRef(11, &hoverMarker);
	return 0;
}

int SWindowListHeaderShared::Serialize(IBinSaver &saver)
{
	saver.AddBase<SWindowShared>(this);
	saver.AddRecordRef(6, &window6);
	saver.AddRecordRef(7, &window7);
	// The vector is passed whole with Add, although its elements are record references;
	// BUTTON_ITEM is what describes them.
	saver.Add(8, &columns);
	return 0;
}

int SWindowListItemShared::Serialize(IBinSaver &saver)
{
	saver.AddBase<SWindowShared>(this);
	saver.Add(4, &cells);
	return 0;
}

int SWindowListSharedData::Serialize(IBinSaver &saver)
{
	// The base named here has to be the container's: with SWindowShared the scroll bar, view and
	// markers would be skipped and the nesting would no longer match CONTAINER_SHARED_PART.
	saver.AddBase<SWindowScrollableContainerBaseShared>(this);
	saver.AddRecordRef(10, &item);
	saver.AddRecordRef(11, &header);
	return 0;
}

int SWindow1LvlTreeControlShared::Serialize(IBinSaver &saver)
{
	saver.AddBase<SWindowScrollableContainerBaseShared>(this);
	saver.AddRecordRef(4, &window4);
	saver.AddRecordRef(5, &window5);
	return 0;
}

int SWindowComboBox::Serialize(IBinSaver &saver)
{
	saver.AddBase<SWindow>(this);
	// Id 2 follows directly on the base part's 1.
	saver.Add(2, &nListPriority);
	return 0;
}

int SWindowComboBoxShared::Serialize(IBinSaver &saver)
{
	saver.AddBase<SWindowShared>(this);
	saver.AddRecordRef(6, &button);
	saver.AddRecordRef(7, &itemWindow);
	saver.AddRecordRef(8, &list);
	return 0;
}

// Handles one element of SWindowTabControl's tabs. There is no AddBase call, which matches
// TAB_FIELDS having no field 1.
int STabDesc::Serialize(IBinSaver &saver)
{
	saver.AddRecordRef(3, &page);
	saver.Add(4, &szHeader);
	return 0;
}

int SWindowTabControl::Serialize(IBinSaver &saver)
{
	saver.AddBase<SWindow>(this);
	saver.Add(3, &tabs);
	return 0;
}

int SWindowTabControlShared::Serialize(IBinSaver &saver)
{
	saver.AddBase<SWindowShared>(this);
	saver.AddRecordRef(5, &headers);
	saver.AddRecordRef(6, &headerButton);
	saver.AddRecordRef(7, &window);
	return 0;
}

int SWindowProgressBar::Serialize(IBinSaver &saver)
{
	saver.AddBase<SWindow>(this);
	saver.Add(3, &fPosition);
	return 0;
}

int SWindowProgressBarShared::Serialize(IBinSaver &saver)
{
	saver.AddBase<SWindowShared>(this);
	saver.AddRecordRef(4, &filled);
	saver.AddRecordRef(5, &empty);
	return 0;
}

int SWindowMultiTextureProgressBar::Serialize(IBinSaver &saver)
{
	saver.AddBase<SWindow>(this);
	saver.Add(5, &values);
	// The flag may be missing from a record, while the values and the cell width are added
	// unconditionally.
	AddUnlessAbsent(saver, 6, &bSingleValue);
	saver.Add(7, &fCellWidth);
	return 0;
}

// One element of the textures vector below, without a base part, like STabDesc.
int SProgressBarTexture::Serialize(IBinSaver &saver)
{
	saver.AddRecordRef(3, &background);
	saver.Add(4, &fThreshold);
	return 0;
}

int SWindowMultiTextureProgressBarShared::Serialize(IBinSaver &saver)
{
	saver.AddBase<SWindowShared>(this);
	saver.Add(3, &textures);
	return 0;
}

int SWindowPlayer::Serialize(IBinSaver &saver)
{
	saver.AddBase<SWindow>(this);
	AddUnlessAbsent(saver, 5, &bKeepAspect);
	saver.Add(6, &szPlayList);
	return 0;
}

int SWindowTooltipShared::Serialize(IBinSaver &saver)
{
	saver.AddBase<SWindowShared>(this);
	saver.Add(4, &textOffset);
	saver.Add(5, &farMargins);
	return 0;
}

int SWindowTextView::Serialize(IBinSaver &saver)
{
	saver.AddBase<SWindow>(this);
	saver.AddRecordRef(7, &text);
	AddUnlessAbsent(saver, 8, &bFitHeight);
	saver.AddRecordRef(9, &textFormat);
	return 0;
}

int SWindowTextViewShared::Serialize(IBinSaver &saver)
{
	saver.AddBase<SWindowShared>(this);
	// The shared half holds its text as a string of its own, where SWindowTextView refers to a
	// text record.
	saver.Add(6, &szText);
	saver.Add(7, &nValue7);
	saver.Add(8, &nValue8);
	saver.Add(9, &nValue9);
	return 0;
}
} // namespace NDb
