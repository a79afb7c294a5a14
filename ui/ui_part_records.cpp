/*
 * Ties the UI part records to their stored forms in three ways: the class registry makes a record
 * by its type id, a field table describes it to the record source by name, and Serialize moves its
 * members in numbered chunks. The ids in a table and in the matching Serialize must agree, and so
 * must the kinds of the fields. Derived records keep their base in chunk 1 as a nested structure,
 * so ids need to be unique only within one level. A new record type needs a registry line, a
 * table, a source line and a Serialize.
 */
#include "ui/ui_part_records.h"

#include "ui/ui_records.h"

#include "misc/class_registry.h"

// Registers under the record's own type id, not under the id of the object made from it.
// SUISMoveTo, for instance, is 0x11075C00, while the effector it leads to is 0x11075C01.
#define UI_REGISTER_RECORD(ClassName) REGISTER_CLASS(NDb::ClassName::typeID, NDb::ClassName)
// Base records such as SBackground and SUIStateBase are not listed, since they have no type id of
// their own and are stored only inside derived records. Nested structures such as SBackgroundTile
// are left out for the same reason.
UI_REGISTER_RECORD(SBackgroundSimpleScallingTexture)
UI_REGISTER_RECORD(SBackgroundSimpleTexture)
UI_REGISTER_RECORD(SBackgroundTiledTexture)
UI_REGISTER_RECORD(SForegroundTextStringShared)
UI_REGISTER_RECORD(SForegroundTextString)
UI_REGISTER_RECORD(STextFormat)
UI_REGISTER_RECORD(SUISMoveTo)
UI_REGISTER_RECORD(SUISRunReaction)
UI_REGISTER_RECORD(SUISDirectRunReaction)
UI_REGISTER_RECORD(SUISSendUIMessage)
UI_REGISTER_RECORD(SUIConsoleCommand)
UI_REGISTER_RECORD(SUISButtonSubstate)
UI_REGISTER_RECORD(SARSendUIMessage)
UI_REGISTER_RECORD(SARSendGameMessage)
UI_REGISTER_RECORD(SARSetGlobalVar)
UI_REGISTER_RECORD(SARRemoveGlobalVar)
UI_REGISTER_RECORD(SARSwitchTab)
UI_REGISTER_RECORD(SMessageReactionComplex)
UI_REGISTER_RECORD(SCheckIsWindowEnabled)
UI_REGISTER_RECORD(SCheckIsWindowVisible)
UI_REGISTER_RECORD(SCheckIsTabActive)
UI_REGISTER_RECORD(SCheckPreprogrammed)
UI_REGISTER_RECORD(SCheckRunScript)
UI_REGISTER_RECORD(STooltipContext)
UI_REGISTER_RECORD(SUIGameConsts)
#undef UI_REGISTER_RECORD
DEFINE_REGISTRATION_UNIT(UIPartRecords)

namespace NDb
{
namespace
{
using K = EFieldKind;
// Describes an SOptional member: the value lies one level deeper than a plain field, inside a
// structure whose fields depend on the value's kind. Changing a member between SOptional<T> and T
// therefore means changing its table entry too.
constexpr SFieldInfo Optional(uint8_t id, const char *name, std::span<const SFieldInfo> fields)
{
	return SFieldInfo{id, name, K::Struct, fields};
}

// Backgrounds.
constexpr SFieldInfo BACKGROUND_FIELDS[] = {
	{1, "Base", K::Struct, UI_DESC_FIELDS},
	{4, "Texture", K::RecordRef, {}, &IsRecordWithId<TEXTURE_RECORD_ID>},
	{5, "Colour", K::UInt},
};
// Shared first entry of the background tables. It nests twice: chunk 1 holds the background, whose
// own chunk 1 holds the SUIDesc part.
constexpr SFieldInfo BACKGROUND_PART = {1, "Background", K::Struct, BACKGROUND_FIELDS};
constexpr SFieldInfo SCALLING_FIELDS[] = {BACKGROUND_PART};
// Ids 4 and 5 also occur inside the background part, as Texture and Colour. They do not clash,
// because those lie one level down in chunk 1.
constexpr SFieldInfo SIMPLE_TEXTURE_FIELDS[] = {BACKGROUND_PART, {4, "HorizontalMode", K::Int}, {5, "VerticalMode", K::Int}};
constexpr SFieldInfo TILE_FIELDS[] = {
	{5, "Value", K::Int},
	{6, "ScreenRect", K::Floats},
	{7, "TileSize", K::Floats},
	{8, "TextureRect", K::Floats},
};
// The ids follow neither the order of the members in the struct nor the layout on screen. All nine
// entries have the same shape, so two swapped ids would load without complaint and exchange pieces
// of the frame.
constexpr SFieldInfo TILED_FIELDS[] = {
	BACKGROUND_PART,
	{11, "Right", K::Struct, TILE_FIELDS},
	{12, "TopRight", K::Struct, TILE_FIELDS},
	{13, "Centre", K::Struct, TILE_FIELDS},
	{14, "Top", K::Struct, TILE_FIELDS},
	{15, "BottomLeft", K::Struct, TILE_FIELDS},
	{16, "Left", K::Struct, TILE_FIELDS},
	{17, "BottomRight", K::Struct, TILE_FIELDS},
	{18, "TopLeft", K::Struct, TILE_FIELDS},
	{19, "Bottom", K::Struct, TILE_FIELDS},
};

// Text.
constexpr SFieldInfo TEXT_SHARED_FIELDS[] = {
	{3, "Text", K::RecordRef, {}, &IsRecordOf<SText>},
	{4, "Placement", K::Struct, UI_PLACEMENT_FIELDS},
	{5, "Prefix", K::RecordRef, {}, &IsRecordOf<SText>},
};
// Text is the window's own text, while Shared points to a separate record that holds the placement
// and prefix, so several windows can refer to one set.
constexpr SFieldInfo TEXT_STRING_FIELDS[] = {
	{1, "Base", K::Struct, UI_DESC_FIELDS},
	{4, "Text", K::RecordRef, {}, &IsRecordOf<SText>},
	{5, "Shared", K::RecordRef, {}, &IsRecordOf<SForegroundTextStringShared>},
};
constexpr SFieldInfo TEXT_FORMAT_FIELDS[] = {
	{1, "Base", K::Struct, UI_DESC_FIELDS},
	{3, "Placement", K::Struct, UI_PLACEMENT_FIELDS},
	{5, "Text", K::RecordRef, {}, &IsRecordOf<SText>},
};

// UI states.
constexpr SFieldInfo STATE_BASE_FIELDS[] = {
	{1, "Base", K::Struct, UI_DESC_FIELDS},
	{3, "Shared", K::RecordRef, {}, nullptr},
};
// Shared has no kind check because SUIStateBase holds it as an SNeverRecordRef, for which no
// record type exists.
constexpr SFieldInfo STATE_PART = {1, "State", K::Struct, STATE_BASE_FIELDS};
constexpr SFieldInfo MOVE_TO_FIELDS[] = {
	STATE_PART,
	Optional(5, "Duration", OPTIONAL_FIELDS<K::Float>),
	Optional(6, "Offset", OPTIONAL_FIELDS<K::Floats>),
	Optional(7, "Window", OPTIONAL_FIELDS<K::String>),
};
// Forward is 4 and Backward is 5 here, the reverse of the direct form below. These entries are
// reaction names, not references to records.
constexpr SFieldInfo RUN_REACTION_FIELDS[] = {
	STATE_PART,
	Optional(4, "Forward", OPTIONAL_FIELDS<K::String>),
	Optional(5, "Backward", OPTIONAL_FIELDS<K::String>),
};
// Backward comes first, as 4. Both references accept the same kind of record, so a swap would pass
// the check and run the wrong reaction in each direction.
constexpr SFieldInfo DIRECT_RUN_FIELDS[] = {
	STATE_PART,
	{4, "Backward", K::RecordRef, {}, &IsRecordOf<SMessageReactionBase>},
	{5, "Forward", K::RecordRef, {}, &IsRecordOf<SMessageReactionBase>},
};
// The same message fields have other ids in the reaction SARSendUIMessage: Window is 8 here and 5
// there, Message 9 here and 6 there. The two tables cannot be shared.
constexpr SFieldInfo SEND_UI_MESSAGE_STATE_FIELDS[] = {
	STATE_PART,
	Optional(6, "ForwardValue", OPTIONAL_FIELDS<K::Int>),
	Optional(7, "BackwardValue", OPTIONAL_FIELDS<K::Int>),
	Optional(8, "Window", OPTIONAL_FIELDS<K::String>),
	Optional(9, "Message", OPTIONAL_FIELDS<K::String>),
};
// EditLine may use 3 although the state base uses it for Shared, since that one lies inside chunk
// 1.
constexpr SFieldInfo CONSOLE_COMMAND_FIELDS[] = {STATE_PART, {3, "EditLine", K::String}};
// Only Button is optional. Duration is a plain float here but an optional one in the move state,
// so the entries cannot be copied from one to the other.
constexpr SFieldInfo BUTTON_SUBSTATE_FIELDS[] = {
	STATE_PART,
	Optional(5, "Button", OPTIONAL_FIELDS<K::String>),
	{6, "Duration", K::Float},
	{7, "Substate", K::Int},
};

// Reactions.
constexpr SFieldInfo REACTION_BASE_FIELDS[] = {{1, "Base", K::Struct, UI_DESC_FIELDS}};
// SMessageReactionBase adds no fields of its own, but its level is still stored: a reaction's
// SUIDesc part is found at chunk 1 inside chunk 1.
constexpr SFieldInfo REACTION_PART = {1, "Reaction", K::Struct, REACTION_BASE_FIELDS};
constexpr SFieldInfo SEND_UI_MESSAGE_FIELDS[] = {
	REACTION_PART, {5, "Window", K::String}, {6, "Message", K::String}, {7, "Value", K::Int}};
constexpr SFieldInfo SEND_GAME_MESSAGE_FIELDS[] = {REACTION_PART, {4, "Message", K::String}, {5, "Value", K::Int}};
// Value comes before Variable although the struct declares them the other way round. Both are
// strings, so the kind check would not notice a swap.
constexpr SFieldInfo SET_GLOBAL_VAR_FIELDS[] = {REACTION_PART, {4, "Value", K::String}, {5, "Variable", K::String}};
constexpr SFieldInfo REMOVE_GLOBAL_VAR_FIELDS[] = {REACTION_PART, {3, "Variable", K::String}};
constexpr SFieldInfo SWITCH_TAB_FIELDS[] = {REACTION_PART, {4, "TabControl", K::String}, {5, "Tab", K::Int}};
constexpr SFieldInfo REACTION_LIST_FIELDS[] = {
	{2, "Reactions", K::Vector, REF_ITEM<&IsRecordOf<SMessageReactionBase>>}};
// The list is a structure of its own, so the references are not directly under 3 but in field 2
// within it.
constexpr SFieldInfo BRANCH_FIELDS[] = {{3, "Reactions", K::Struct, REACTION_LIST_FIELDS}, {4, "Value", K::Int}};
// Describes one element of the Branches vector. A branch's reactions are thus reached from the
// complex record through 9, the element's 1, then 3, then 2.
constexpr SFieldInfo BRANCH_ITEM[] = {{1, "Branch", K::Struct, BRANCH_FIELDS}};
// After has the lower id, 7, although it runs last; Before is 8. The ids say nothing about the
// order of execution.
constexpr SFieldInfo COMPLEX_FIELDS[] = {
	REACTION_PART,
	{6, "Check", K::RecordRef, {}, &IsRecordOf<SMessageCheckBase>},
	{7, "After", K::Struct, REACTION_LIST_FIELDS},
	{8, "Before", K::Struct, REACTION_LIST_FIELDS},
	{9, "Branches", K::Vector, BRANCH_ITEM},
};

// Checks.
constexpr SFieldInfo CHECK_PART = {1, "Check", K::Struct, REACTION_BASE_FIELDS};
// Serves both the enabled and the visible check, whose members are the same. A field added to only
// one of them needs a separate table. CHECK_PART borrows the reaction base's fields because both
// bases hold nothing but an SUIDesc.
constexpr SFieldInfo WINDOW_CHECK_FIELDS[] = {CHECK_PART, {4, "Parent", K::String}, {5, "Window", K::String}};
constexpr SFieldInfo TAB_CHECK_FIELDS[] = {CHECK_PART, {8, "TabControl", K::String}, {9, "Tab", K::Int}};
constexpr SFieldInfo PREPROGRAMMED_FIELDS[] = {CHECK_PART, {3, "Name", K::String}};
constexpr SFieldInfo RUN_SCRIPT_FIELDS[] = {CHECK_PART, {3, "Script", K::String}};

// Tooltips and constants.
constexpr SFieldInfo TOOLTIP_CONTEXT_FIELDS[] = {
	{11, "MaxWidth", K::Int},
	{12, "Radius", K::Int},
	{13, "TooltipWindow", K::RecordRef, {}, &IsRecordOf<SWindow>},
	{14, "States", K::Vector, REF_ITEM<&IsRecordOf<SUIStateBase>>},
	{15, "Delay", K::Int},
	{16, "Ratio", K::Float},
};
// There is no base entry, as the constants record stores only its own four fields. The three
// window references accept only SWindow records.
constexpr SFieldInfo GAME_CONSTS_FIELDS[] = {
	{1, "TooltipContexts", K::Vector, REF_ITEM<&IsRecordOf<STooltipContext>>},
	{2, "ConsoleWindow", K::RecordRef, {}, &IsRecordOf<SWindow>},
	{3, "DebugContainer", K::RecordRef, {}, &IsRecordOf<SWindow>},
	{4, "StatsWindow", K::RecordRef, {}, &IsRecordOf<SWindow>},
};
} // namespace

// Binds a record's name to its field table. The tables have internal linkage, so these lines have
// to stay in this source file.
REGISTER_RECORD_SOURCE(SBackgroundSimpleScallingTexture, "SBackgroundSimpleScallingTexture", SCALLING_FIELDS)
REGISTER_RECORD_SOURCE(SBackgroundSimpleTexture, "SBackgroundSimpleTexture", SIMPLE_TEXTURE_FIELDS)
REGISTER_RECORD_SOURCE(SBackgroundTiledTexture, "SBackgroundTiledTexture", TILED_FIELDS)
REGISTER_RECORD_SOURCE(SForegroundTextStringShared, "SForegroundTextStringShared", TEXT_SHARED_FIELDS)
REGISTER_RECORD_SOURCE(SForegroundTextString, "SForegroundTextString", TEXT_STRING_FIELDS)
REGISTER_RECORD_SOURCE(STextFormat, "STextFormat", TEXT_FORMAT_FIELDS)
REGISTER_RECORD_SOURCE(SUISMoveTo, "SUISMoveTo", MOVE_TO_FIELDS)
REGISTER_RECORD_SOURCE(SUISRunReaction, "SUISRunReaction", RUN_REACTION_FIELDS)
REGISTER_RECORD_SOURCE(SUISDirectRunReaction, "SUISDirectRunReaction", DIRECT_RUN_FIELDS)
REGISTER_RECORD_SOURCE(SUISSendUIMessage, "SUISSendUIMessage", SEND_UI_MESSAGE_STATE_FIELDS)
REGISTER_RECORD_SOURCE(SUIConsoleCommand, "SUIConsoleCommand", CONSOLE_COMMAND_FIELDS)
REGISTER_RECORD_SOURCE(SUISButtonSubstate, "SUISButtonSubstate", BUTTON_SUBSTATE_FIELDS)
REGISTER_RECORD_SOURCE(SARSendUIMessage, "SARSendUIMessage", SEND_UI_MESSAGE_FIELDS)
REGISTER_RECORD_SOURCE(SARSendGameMessage, "SARSendGameMessage", SEND_GAME_MESSAGE_FIELDS)
REGISTER_RECORD_SOURCE(SARSetGlobalVar, "SARSetGlobalVar", SET_GLOBAL_VAR_FIELDS)
REGISTER_RECORD_SOURCE(SARRemoveGlobalVar, "SARRemoveGlobalVar", REMOVE_GLOBAL_VAR_FIELDS)
REGISTER_RECORD_SOURCE(SARSwitchTab, "SARSwitchTab", SWITCH_TAB_FIELDS)
REGISTER_RECORD_SOURCE(SMessageReactionComplex, "SMessageReactionComplex", COMPLEX_FIELDS)
REGISTER_RECORD_SOURCE(SCheckIsWindowEnabled, "SCheckIsWindowEnabled", WINDOW_CHECK_FIELDS)
REGISTER_RECORD_SOURCE(SCheckIsWindowVisible, "SCheckIsWindowVisible", WINDOW_CHECK_FIELDS)
REGISTER_RECORD_SOURCE(SCheckIsTabActive, "SCheckIsTabActive", TAB_CHECK_FIELDS)
REGISTER_RECORD_SOURCE(SCheckPreprogrammed, "SCheckPreprogrammed", PREPROGRAMMED_FIELDS)
REGISTER_RECORD_SOURCE(SCheckRunScript, "SCheckRunScript", RUN_SCRIPT_FIELDS)
REGISTER_RECORD_SOURCE(STooltipContext, "STooltipContext", TOOLTIP_CONTEXT_FIELDS)
REGISTER_RECORD_SOURCE(SUIGameConsts, "SUIGameConsts", GAME_CONSTS_FIELDS)

int SBackground::Serialize(IBinSaver &saver)
{
	// The base goes into chunk 1, as the table's Base entry expects. References go through
	// AddRecordRef and plain values through Add.
	saver.AddBase<SUIDesc>(this);
	saver.AddRecordRef(4, &texture);
	saver.Add(5, &colour);
	return 0;
}

int SBackgroundSimpleScallingTexture::Serialize(IBinSaver &saver)
{
	// Adds nothing, but must still wrap the background as a level of its own; calling
	// SBackground's Serialize directly would move its fields up one level.
	saver.AddBase<SBackground>(this);
	return 0;
}

int SBackgroundSimpleTexture::Serialize(IBinSaver &saver)
{
	saver.AddBase<SBackground>(this);
	saver.Add(4, &nHorizontalMode);
	saver.Add(5, &nVerticalMode);
	return 0;
}

int SBackgroundTile::Serialize(IBinSaver &saver)
{
	saver.Add(5, &nValue);
	// The screen rectangle is stored even though layout recomputes it, which keeps field 6 of the
	// tile table matched by a member.
	saver.Add(6, &screenRect);
	saver.Add(7, &tileSize);
	saver.Add(8, &textureRect);
	return 0;
}

int SBackgroundTiledTexture::Serialize(IBinSaver &saver)
{
	saver.AddBase<SBackground>(this);
	// Each piece is a nested structure written by SBackgroundTile::Serialize, so the ids 5 to 8
	// repeat inside all nine without clashing.
	saver.Add(11, &right);
	saver.Add(12, &topRight);
	saver.Add(13, &centre);
	saver.Add(14, &top);
	saver.Add(15, &bottomLeft);
	saver.Add(16, &left);
	saver.Add(17, &bottomRight);
	saver.Add(18, &topLeft);
	saver.Add(19, &bottom);
	return 0;
}

int SForegroundTextStringShared::Serialize(IBinSaver &saver)
{
	// No AddBase call here: the struct derives straight from CResource, and its table has no entry
	// 1.
	saver.AddRecordRef(3, &text);
	saver.Add(4, &placement);
	saver.AddRecordRef(5, &prefix);
	return 0;
}

int SForegroundTextString::Serialize(IBinSaver &saver)
{
	saver.AddBase<SUIDesc>(this);
	saver.AddRecordRef(4, &text);
	saver.AddRecordRef(5, &shared);
	return 0;
}

int STextFormat::Serialize(IBinSaver &saver)
{
	saver.AddBase<SUIDesc>(this);
	// Placement is 3 and Text is 5 here, unlike the text string record, where Text is 4 and 5 is
	// the shared reference.
	saver.Add(3, &placement);
	saver.AddRecordRef(5, &text);
	return 0;
}

int SUIStateBase::Serialize(IBinSaver &saver)
{
	saver.AddBase<SUIDesc>(this);
	saver.AddRecordRef(3, &shared);
	return 0;
}

int SUISMoveTo::Serialize(IBinSaver &saver)
{
	saver.AddBase<SUIStateBase>(this);
	// Add takes the SOptional members whole, matching the structures that Optional() describes in
	// the table.
	saver.Add(5, &duration);
	saver.Add(6, &offset);
	saver.Add(7, &window);
	return 0;
}

int SUISRunReaction::Serialize(IBinSaver &saver)
{
	saver.AddBase<SUIStateBase>(this);
	saver.Add(4, &forward);
	saver.Add(5, &backward);
	return 0;
}

int SUISDirectRunReaction::Serialize(IBinSaver &saver)
{
	saver.AddBase<SUIStateBase>(this);
	// Backward is 4 and forward 5, the opposite of SUISRunReaction just above.
	saver.AddRecordRef(4, &backward);
	saver.AddRecordRef(5, &forward);
	return 0;
}

int SUISSendUIMessage::Serialize(IBinSaver &saver)
{
	saver.AddBase<SUIStateBase>(this);
	saver.Add(6, &forwardValue);
	saver.Add(7, &backwardValue);
	saver.Add(8, &window);
	saver.Add(9, &message);
	return 0;
}

int SUIConsoleCommand::Serialize(IBinSaver &saver)
{
	saver.AddBase<SUIStateBase>(this);
	saver.Add(3, &szEditLine);
	return 0;
}

int SUISButtonSubstate::Serialize(IBinSaver &saver)
{
	saver.AddBase<SUIStateBase>(this);
	saver.Add(5, &button);
	// The duration is in milliseconds and is stored as a plain float, so it has no "not given"
	// state as the move's duration has.
	saver.Add(6, &fDuration);
	saver.Add(7, &nSubstate);
	return 0;
}

int SMessageReactionBase::Serialize(IBinSaver &saver)
{
	// Only the wrapped SUIDesc part is stored. A field added here would change all reactions and
	// would also need an entry in REACTION_BASE_FIELDS, which the checks share.
	saver.AddBase<SUIDesc>(this);
	return 0;
}

int SARSendUIMessage::Serialize(IBinSaver &saver)
{
	saver.AddBase<SMessageReactionBase>(this);
	saver.Add(5, &szWindow);
	saver.Add(6, &szMessage);
	saver.Add(7, &nValue);
	return 0;
}

int SARSendGameMessage::Serialize(IBinSaver &saver)
{
	saver.AddBase<SMessageReactionBase>(this);
	saver.Add(4, &szMessage);
	saver.Add(5, &nValue);
	return 0;
}

int SARSetGlobalVar::Serialize(IBinSaver &saver)
{
	saver.AddBase<SMessageReactionBase>(this);
	// The value is written before the variable's name, following the table and not the
	// declaration.
	saver.Add(4, &szValue);
	saver.Add(5, &szVariable);
	return 0;
}

int SARRemoveGlobalVar::Serialize(IBinSaver &saver)
{
	saver.AddBase<SMessageReactionBase>(this);
	saver.Add(3, &szVariable);
	return 0;
}

int SARSwitchTab::Serialize(IBinSaver &saver)
{
	saver.AddBase<SMessageReactionBase>(this);
	saver.Add(4, &szTabControl);
	saver.Add(5, &nTab);
	return 0;
}

int SMessageReactionList::Serialize(IBinSaver &saver)
{
	// A list is not a record and has no type id; it is stored in place by the branch or complex
	// reaction that owns it. Its items are references, so the reactions themselves are records of
	// their own.
	saver.Add(2, &reactions);
	return 0;
}

int SMessageReactionBranch::Serialize(IBinSaver &saver)
{
	// Stores the list as a nested structure in 3 and the number that identifies the branch in 4.
	saver.Add(3, &reactions);
	saver.Add(4, &nValue);
	return 0;
}

int SMessageReactionComplex::Serialize(IBinSaver &saver)
{
	saver.AddBase<SMessageReactionBase>(this);
	// The check is a reference to another record, while both lists and the branches are stored
	// inside this one.
	saver.AddRecordRef(6, &check);
	saver.Add(7, &after);
	saver.Add(8, &before);
	saver.Add(9, &branches);
	return 0;
}

int SMessageCheckBase::Serialize(IBinSaver &saver)
{
	saver.AddBase<SUIDesc>(this);
	return 0;
}

int SCheckIsWindowEnabled::Serialize(IBinSaver &saver)
{
	// Must stay the same as SCheckIsWindowVisible::Serialize, because one field table describes
	// both.
	saver.AddBase<SMessageCheckBase>(this);
	saver.Add(4, &szParent);
	saver.Add(5, &szWindow);
	return 0;
}

int SCheckIsWindowVisible::Serialize(IBinSaver &saver)
{
	saver.AddBase<SMessageCheckBase>(this);
	saver.Add(4, &szParent);
	saver.Add(5, &szWindow);
	return 0;
}

int SCheckIsTabActive::Serialize(IBinSaver &saver)
{
	saver.AddBase<SMessageCheckBase>(this);
	// The ids 8 and 9 differ from the 4 and 5 that SARSwitchTab uses for the same pair of members.
	saver.Add(8, &szTabControl);
	saver.Add(9, &nTab);
	return 0;
}

int SCheckPreprogrammed::Serialize(IBinSaver &saver)
{
	saver.AddBase<SMessageCheckBase>(this);
	saver.Add(3, &szName);
	return 0;
}

int SCheckRunScript::Serialize(IBinSaver &saver)
{
	saver.AddBase<SMessageCheckBase>(this);
	saver.Add(3, &szScript);
	return 0;
}

int STooltipContext::Serialize(IBinSaver &saver)
{
	// Numbering starts at 11 and there is no base chunk, so this record's SUIDesc-style fields do
	// not exist.
	saver.Add(11, &nMaxWidth);
	saver.Add(12, &nRadius);
	saver.AddRecordRef(13, &tooltipWindow);
	// The states are held as references to records, in the order of the vector.
	saver.Add(14, &states);
	saver.Add(15, &nDelay);
	saver.Add(16, &fRatio);
	return 0;
}

int SUIGameConsts::Serialize(IBinSaver &saver)
{
	// The tooltip contexts are a vector of references and go through Add; the single window
	// references need AddRecordRef.
	saver.Add(1, &tooltipContexts);
	saver.AddRecordRef(2, &consoleWindow);
	saver.AddRecordRef(3, &debugContainer);
	saver.AddRecordRef(4, &statsWindow);
	return 0;
}
} // namespace NDb
