/*
 * Makes the records of the simple windows known to the class registry and gives each one two
 * matching descriptions. The constexpr tables list a record's fields by id, name and kind, and
 * REGISTER_RECORD_SOURCE ties a table to its type. The Serialize methods pass the same fields to a
 * binary saver under the same ids, so a field added, moved or renumbered on one side needs the
 * same change on the other. Small tables are nested in larger ones and so stand before their
 * users. GetScreenSetup then hands a loaded screen record over to the UI code.
 */
#include "ui/widget_records.h"

#include "misc/class_registry.h"

// The id is taken from the class's own typeID, so a new record needs only its name here. It also
// needs a REGISTER_RECORD_SOURCE line below; the two lists name the same types.
#define UI_REGISTER_RECORD(ClassName) REGISTER_CLASS(NDb::ClassName::typeID, NDb::ClassName)
UI_REGISTER_RECORD(SWindowStaticText)
UI_REGISTER_RECORD(SWindowStaticTextShared)
UI_REGISTER_RECORD(SWindowMSButton)
UI_REGISTER_RECORD(SWindowMSButtonShared)
UI_REGISTER_RECORD(SWindow1LineList)
UI_REGISTER_RECORD(SWindow1LineListShared)
UI_REGISTER_RECORD(SWindowEditLine)
UI_REGISTER_RECORD(SWindowEditLineShared)
UI_REGISTER_RECORD(SWindowConsole)
UI_REGISTER_RECORD(SWindowConsoleShared)
UI_REGISTER_RECORD(SWindowConsoleOutput)
UI_REGISTER_RECORD(SWindowConsoleOutputShared)
UI_REGISTER_RECORD(SWindowScreen)
UI_REGISTER_RECORD(SWindowScreenShared)
#undef UI_REGISTER_RECORD
DEFINE_REGISTRATION_UNIT(UIWidgetRecords)

namespace NDb
{
namespace
{
using K = EFieldKind;
// Id 1 belongs to the base part in every table that includes it, so a record's own fields use ids
// from 2 up.
constexpr SFieldInfo INSTANCE_PART = {1, "Window", K::Struct, WINDOW_FIELDS};
constexpr SFieldInfo SHARED_PART = {1, "Shared", K::Struct, WINDOW_SHARED_FIELDS};
// For records that add no field of their own to the base part.
constexpr SFieldInfo INSTANCE_ONLY[] = {INSTANCE_PART};
constexpr SFieldInfo SHARED_ONLY[] = {SHARED_PART};
// State sequences share one nested table, so the entries differ only in id and name. Being
// constexpr, the helper can be used inside the constexpr tables.
constexpr SFieldInfo SEQUENCE(uint8_t id, const char *name) { return {id, name, K::Struct, UI_STATE_SEQUENCE_FIELDS}; }

// The button.
constexpr SFieldInfo STATE_ACTION_FIELDS[] = {
	SEQUENCE(6, "RightStates"),
	{7, "Reaction", K::String},
	{8, "WaitForStates", K::Bool},
	{9, "Forward", K::Bool},
	SEQUENCE(10, "LeftStates"),
	{11, "Name", K::String},
};
// A K::Vector entry points at a one-entry table that describes a single element, here a struct
// with id 1.
constexpr SFieldInfo STATE_ACTION_ITEM[] = {{1, "State", K::Struct, STATE_ACTION_FIELDS}};
// A reference entry leaves the nested table empty and carries an IsRecordOf check instead. The
// checked type has to agree with the CRecordRef type of the member, as SText does for caption.
constexpr SFieldInfo BUTTON_FIELDS[] = {
	INSTANCE_PART,
	{9, "Group", K::Int},
	{10, "States", K::Vector, STATE_ACTION_ITEM},
	{11, "State", K::Int},
	{12, "NextStateOnClick", K::Bool},
	{13, "Caption", K::RecordRef, {}, &IsRecordOf<SText>},
	{14, "TextFormat", K::RecordRef, {}, &IsRecordOf<STextFormat>},
};
// Background and TopPart accept the same record type, so only the id tells them apart.
constexpr SFieldInfo LOOK_FIELDS[] = {
	{5, "Text", K::RecordRef, {}, &IsRecordOf<SForegroundTextString>},
	SEQUENCE(6, "States"),
	{7, "Background", K::RecordRef, {}, &IsRecordOf<SBackground>},
	{8, "TopPart", K::RecordRef, {}, &IsRecordOf<SBackground>},
	{9, "TextFormat", K::RecordRef, {}, &IsRecordOf<STextFormat>},
};
constexpr SFieldInfo LOOK(uint8_t id, const char *name) { return {id, name, K::Struct, LOOK_FIELDS}; }
// The five looks share LOOK_FIELDS under ids 8, 9, 11, 13 and 14; ids 10 and 12 between them are
// the click sequence and a plain number.
constexpr SFieldInfo BUTTON_STATE_FIELDS[] = {
	LOOK(8, "Disabled"),
	LOOK(9, "LeftPressed"),
	SEQUENCE(10, "ClickStates"),
	LOOK(11, "Hovered"),
	{12, "Value", K::Int},
	LOOK(13, "RightPressed"),
	LOOK(14, "Normal"),
};
constexpr SFieldInfo BUTTON_STATE_ITEM[] = {{1, "State", K::Struct, BUTTON_STATE_FIELDS}};
// "States" also appears in BUTTON_FIELDS, but with other elements: there what a click does in a
// state, here how the state looks.
constexpr SFieldInfo BUTTON_SHARED_FIELDS[] = {
	SHARED_PART,
	{4, "States", K::Vector, BUTTON_STATE_ITEM},
	{5, "ActOnRelease", K::Int},
};

// The one-line list.
constexpr SFieldInfo LINE_LIST_FIELDS[] = {INSTANCE_PART, {3, "VisibleItems", K::Int}, {4, "Horizontal", K::Bool}};
// Id 3 is not used between the two buttons. Ids name the chunks, so closing such a gap would
// change what existing data means.
constexpr SFieldInfo LINE_LIST_SHARED_FIELDS[] = {
	SHARED_PART,
	{2, "NextButton", K::RecordRef, {}, &IsRecordOf<SWindowMSButton>},
	{4, "PreviousButton", K::RecordRef, {}, &IsRecordOf<SWindowMSButton>},
};

// The edit line.
constexpr SFieldInfo EDIT_LINE_FIELDS[] = {
	INSTANCE_PART,
	{6, "EnterReaction", K::String},
	SEQUENCE(7, "EscapeStates"),
	SEQUENCE(8, "EnterStates"),
	{9, "EscapeReaction", K::String},
};
// MaxLength is the one field here that Serialize treats as optional, because its default is not
// zero.
constexpr SFieldInfo EDIT_LINE_SHARED_FIELDS[] = {
	SHARED_PART,
	{12, "Text", K::String},
	{13, "Scrolls", K::Bool},
	{14, "TopMargin", K::Int},
	{15, "CaretColour", K::UInt},
	{16, "RightMargin", K::Int},
	{17, "CharacterFilter", K::Int},
	{18, "SelectionColour", K::UInt},
	{19, "LeftMargin", K::Int},
	{20, "Value", K::Int},
	{21, "MaxLength", K::Int},
};

// The console windows.
constexpr SFieldInfo CONSOLE_SHARED_FIELDS[] = {
	SHARED_PART,
	{5, "Value", K::Int},
	SEQUENCE(6, "States"),
	{7, "InputLine", K::RecordRef, {}, &IsRecordOf<SWindowEditLine>},
};
constexpr SFieldInfo CONSOLE_OUTPUT_SHARED_FIELDS[] = {SHARED_PART, {3, "Flag", K::Bool}};

// The screen.
constexpr SFieldInfo NAMED_REACTION_FIELDS[] = {
	{3, "Reaction", K::RecordRef, {}, &IsRecordOf<SMessageReactionBase>},
	{4, "Name", K::String},
};
constexpr SFieldInfo NAMED_REACTION_ITEM[] = {{1, "NamedReaction", K::Struct, NAMED_REACTION_FIELDS}};
// The reactions form a struct of their own, so ids 3 and 4 here do not clash with the ids of
// SCREEN_FIELDS, which nests this table under id 5.
constexpr SFieldInfo SCREEN_REACTIONS_FIELDS[] = {
	{3, "Script", K::RecordRef, {}, &IsRecordOf<SScript>},
	{4, "Reactions", K::Vector, NAMED_REACTION_ITEM},
};
constexpr SFieldInfo NAMED_STATES_FIELDS[] = {{3, "Name", K::String}, SEQUENCE(4, "States")};
constexpr SFieldInfo NAMED_STATES_ITEM[] = {{1, "NamedStates", K::Struct, NAMED_STATES_FIELDS}};
constexpr SFieldInfo SCREEN_FIELDS[] = {
	INSTANCE_PART,
	{5, "Reactions", K::Struct, SCREEN_REACTIONS_FIELDS},
	{6, "Value", K::Int},
	{7, "NamedStates", K::Vector, NAMED_STATES_ITEM},
};
} // namespace

// Each line binds a type to its name and field table. Instance records must get a table that
// starts with INSTANCE_PART and shared records one that starts with SHARED_PART, to agree with the
// AddBase call in their Serialize.
REGISTER_RECORD_SOURCE(SWindowStaticText, "SWindowStaticText", INSTANCE_ONLY)
REGISTER_RECORD_SOURCE(SWindowStaticTextShared, "SWindowStaticTextShared", SHARED_ONLY)
REGISTER_RECORD_SOURCE(SWindowMSButton, "SWindowMSButton", BUTTON_FIELDS)
REGISTER_RECORD_SOURCE(SWindowMSButtonShared, "SWindowMSButtonShared", BUTTON_SHARED_FIELDS)
REGISTER_RECORD_SOURCE(SWindow1LineList, "SWindow1LineList", LINE_LIST_FIELDS)
REGISTER_RECORD_SOURCE(SWindow1LineListShared, "SWindow1LineListShared", LINE_LIST_SHARED_FIELDS)
REGISTER_RECORD_SOURCE(SWindowEditLine, "SWindowEditLine", EDIT_LINE_FIELDS)
REGISTER_RECORD_SOURCE(SWindowEditLineShared, "SWindowEditLineShared", EDIT_LINE_SHARED_FIELDS)
REGISTER_RECORD_SOURCE(SWindowConsole, "SWindowConsole", INSTANCE_ONLY)
REGISTER_RECORD_SOURCE(SWindowConsoleShared, "SWindowConsoleShared", CONSOLE_SHARED_FIELDS)
REGISTER_RECORD_SOURCE(SWindowConsoleOutput, "SWindowConsoleOutput", INSTANCE_ONLY)
REGISTER_RECORD_SOURCE(SWindowConsoleOutputShared, "SWindowConsoleOutputShared", CONSOLE_OUTPUT_SHARED_FIELDS)
REGISTER_RECORD_SOURCE(SWindowScreen, "SWindowScreen", SCREEN_FIELDS)
REGISTER_RECORD_SOURCE(SWindowScreenShared, "SWindowScreenShared", SHARED_ONLY)

int SWindowStaticText::Serialize(IBinSaver &saver)
{
	// The base part goes through AddBase, apart from the record's own ids, so SWindow can number
	// its fields without regard to them.
	saver.AddBase<SWindow>(this);
	return 0;
}

int SWindowStaticTextShared::Serialize(IBinSaver &saver)
{
	saver.AddBase<SWindowShared>(this);
	return 0;
}

int SMSButtonStateAction::Serialize(IBinSaver &saver)
{
	saver.Add(6, &rightStates);
	saver.Add(7, &szReaction);
	saver.Add(8, &bWaitForStates);
	saver.Add(9, &bForward);
	saver.Add(10, &leftStates);
	saver.Add(11, &szName);
	return 0;
}

// Records held by reference go through AddRecordRef, while the state sequence is part of the look
// and goes through Add.
int SMSButtonLook::Serialize(IBinSaver &saver)
{
	saver.AddRecordRef(5, &text);
	saver.Add(6, &states);
	saver.AddRecordRef(7, &background);
	saver.AddRecordRef(8, &topPart);
	saver.AddRecordRef(9, &textFormat);
	return 0;
}

int SMSButtonState::Serialize(IBinSaver &saver)
{
	saver.Add(8, &disabled);
	saver.Add(9, &leftPressed);
	saver.Add(10, &clickStates);
	saver.Add(11, &hovered);
	saver.Add(12, &nValue);
	saver.Add(13, &rightPressed);
	saver.Add(14, &normal);
	return 0;
}

int SWindowMSButton::Serialize(IBinSaver &saver)
{
	saver.AddBase<SWindow>(this);
	saver.Add(9, &nGroup);
	saver.Add(10, &states);
	saver.Add(11, &nState);
	saver.Add(12, &bNextStateOnClick);
	saver.AddRecordRef(13, &caption);
	saver.AddRecordRef(14, &textFormat);
	return 0;
}

int SWindowMSButtonShared::Serialize(IBinSaver &saver)
{
	saver.AddBase<SWindowShared>(this);
	saver.Add(4, &states);
	// When reading data without chunk 5, nActOnRelease stays 1, so the click still happens on
	// release. When writing, the chunk is always added.
	AddUnlessAbsent(saver, 5, &nActOnRelease);
	return 0;
}

int SWindow1LineList::Serialize(IBinSaver &saver)
{
	saver.AddBase<SWindow>(this);
	saver.Add(3, &nVisibleItems);
	saver.Add(4, &bHorizontal);
	return 0;
}

int SWindow1LineListShared::Serialize(IBinSaver &saver)
{
	saver.AddBase<SWindowShared>(this);
	saver.AddRecordRef(2, &nextButton);
	saver.AddRecordRef(4, &previousButton);
	return 0;
}

int SWindowEditLine::Serialize(IBinSaver &saver)
{
	saver.AddBase<SWindow>(this);
	saver.Add(6, &szEnterReaction);
	saver.Add(7, &escapeStates);
	saver.Add(8, &enterStates);
	saver.Add(9, &szEscapeReaction);
	return 0;
}

int SWindowEditLineShared::Serialize(IBinSaver &saver)
{
	saver.AddBase<SWindowShared>(this);
	saver.Add(12, &szText);
	saver.Add(13, &bScrolls);
	saver.Add(14, &nTopMargin);
	saver.Add(15, &caretColour);
	saver.Add(16, &nRightMargin);
	saver.Add(17, &nCharacterFilter);
	saver.Add(18, &selectionColour);
	saver.Add(19, &nLeftMargin);
	saver.Add(20, &nValue);
	// Data without chunk 21 leaves nMaxLength at -1, which means no limit; a plain zero would be a
	// different setting.
	AddUnlessAbsent(saver, 21, &nMaxLength);
	return 0;
}

int SWindowConsole::Serialize(IBinSaver &saver)
{
	saver.AddBase<SWindow>(this);
	return 0;
}

int SWindowConsoleShared::Serialize(IBinSaver &saver)
{
	saver.AddBase<SWindowShared>(this);
	saver.Add(5, &nValue);
	saver.Add(6, &states);
	saver.AddRecordRef(7, &inputLine);
	return 0;
}

int SWindowConsoleOutput::Serialize(IBinSaver &saver)
{
	saver.AddBase<SWindow>(this);
	return 0;
}

int SWindowConsoleOutputShared::Serialize(IBinSaver &saver)
{
	saver.AddBase<SWindowShared>(this);
	saver.Add(3, &bFlag);
	return 0;
}

int SNamedReaction::Serialize(IBinSaver &saver)
{
	saver.AddRecordRef(3, &reaction);
	saver.Add(4, &szName);
	return 0;
}

int SScreenReactions::Serialize(IBinSaver &saver)
{
	saver.AddRecordRef(3, &script);
	saver.Add(4, &reactions);
	return 0;
}

int SNamedStateSequence::Serialize(IBinSaver &saver)
{
	saver.Add(3, &szName);
	saver.Add(4, &states);
	return 0;
}

int SWindowScreen::Serialize(IBinSaver &saver)
{
	saver.AddBase<SWindow>(this);
	saver.Add(5, &reactions);
	saver.Add(6, &nValue);
	saver.Add(7, &namedStates);
	return 0;
}

// Entries are appended to the two lists, so a setup that already holds some keeps them in front of
// these. The script pointer is overwritten instead, even when this record has no script.
void SWindowScreen::GetScreenSetup(NUI::SScreenSetup *setup) const
{
	for (const SNamedReaction &entry : reactions.reactions)
		setup->reactions.push_back(NUI::SScreenSetup::SNamedReaction{entry.szName, entry.reaction.GetPtr()});
	setup->pScript = reactions.script.GetPtr();
	for (const SNamedStateSequence &entry : namedStates)
		setup->namedStates.push_back(NUI::SScreenSetup::SNamedStates{entry.szName, entry.states});
}

int SWindowScreenShared::Serialize(IBinSaver &saver)
{
	saver.AddBase<SWindowShared>(this);
	return 0;
}
} // namespace NDb
