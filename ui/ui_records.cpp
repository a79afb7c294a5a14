/*
 * Describes the window records twice with the same chunk numbers: as field tables, which tell a
 * record source the name and kind of each chunk, and as Serialize methods, which move the members
 * to or from a saver. Both nest alike: where a Serialize calls AddBase, its table holds the base's
 * table as a struct under number 1. A number changed on one side must change on the other. The
 * registrations tie the concrete records to their class ids and, where a table exists, to a source
 * name.
 */
#include "ui/ui_records.h"

#include "misc/class_registry.h"
#include "ui/ui_part_records.h"

REGISTER_CLASS(NDb::SWindowSimple::typeID, NDb::SWindowSimple)
REGISTER_CLASS(NDb::SWindowSimpleShared::typeID, NDb::SWindowSimpleShared)
REGISTER_CLASS(NDb::SWin3DObjSizeDesc::typeID, NDb::SWin3DObjSizeDesc)
REGISTER_CLASS(NDb::SWin3DObj::typeID, NDb::SWin3DObj)
DEFINE_REGISTRATION_UNIT(UIWindowRecords)

namespace NDb
{
const SFieldInfo UI_DESC_FIELDS[1] = {{2, "ClassTypeID", EFieldKind::Int}};
const SFieldInfo UI_PLACEMENT_FIELDS[6] = {
	{7, "Position", EFieldKind::Struct, OPTIONAL_FIELDS<EFieldKind::Floats>},
	{8, "NearMargins", EFieldKind::Struct, OPTIONAL_FIELDS<EFieldKind::Floats>},
	{9, "FarMargins", EFieldKind::Struct, OPTIONAL_FIELDS<EFieldKind::Floats>},
	{10, "Size", EFieldKind::Struct, OPTIONAL_FIELDS<EFieldKind::Floats>},
	{11, "VerticalAlign", EFieldKind::Struct, OPTIONAL_FIELDS<EFieldKind::Int>},
	{12, "HorizontalAlign", EFieldKind::Struct, OPTIONAL_FIELDS<EFieldKind::Int>},
};
// Shared by the handler table below and, through the header, by other records that embed a state
// sequence. The filter limits list items to records derived from SUIStateBase.
const SFieldInfo UI_STATE_SEQUENCE_FIELDS[2] = {
	{3, "Flag", EFieldKind::Bool},
	{4, "States", EFieldKind::Vector, REF_ITEM<&IsRecordOf<SUIStateBase>>},
};

namespace
{
// C++ has no zero-length arrays, so this holds one dummy entry. WINDOW_SHARED_FIELDS takes a span
// of length 0 over it, because SWindowBaseShared serializes nothing.
constexpr SFieldInfo EMPTY_FIELDS[1] = {{0, nullptr, EFieldKind::Int}};
// The flag sits one level down, as number 2 inside chunk 14 of the shared window.
constexpr SFieldInfo IGNORES_MOUSE_FIELDS[] = {{2, "Value", EFieldKind::Bool}};
constexpr SFieldInfo HIT_POINT[] = {{1, "Point", EFieldKind::Floats}};
constexpr SFieldInfo HANDLER_FIELDS[] = {
	{6, "WaitForStates", EFieldKind::Bool},
	{7, "NewRun", EFieldKind::Bool},
	{8, "Reaction", EFieldKind::String},
	{9, "States", EFieldKind::Struct, UI_STATE_SEQUENCE_FIELDS},
	{10, "Message", EFieldKind::String},
};
constexpr SFieldInfo HANDLER_ITEM[] = {{1, "Handler", EFieldKind::Struct, HANDLER_FIELDS}};
constexpr SFieldInfo WINDOW_BASE_FIELDS[] = {
	{1, "Base", EFieldKind::Struct, UI_DESC_FIELDS},
	{3, "Shared", EFieldKind::RecordRef, {}, &IsRecordOf<SWindowBaseShared>},
};
// The numbers run against the member order: chunk 1 is nSecond and chunk 2 is nFirst, as in
// SWin3DObjSizeDesc::Serialize.
constexpr SFieldInfo SIZE_DESC_FIELDS[] = {{1, "Second", EFieldKind::Int}, {2, "First", EFieldKind::Int}};
} // namespace

// The length is repeated in the header's extern declaration, so a new field means changing both.
// Numbers may have gaps, as 15 here, since each entry carries its own.
const SFieldInfo WINDOW_SHARED_FIELDS[8] = {
	{1, "Base", EFieldKind::Struct, std::span<const SFieldInfo>(EMPTY_FIELDS, 0)},
	{9, "Children", EFieldKind::Vector, REF_ITEM<&IsRecordOf<SUIDesc>>},
	{10, "Background", EFieldKind::RecordRef, {}, &IsRecordOf<SBackground>},
	{11, "TopPart", EFieldKind::RecordRef, {}, &IsRecordOf<SBackground>},
	{12, "DefaultPlacement", EFieldKind::Struct, UI_PLACEMENT_FIELDS},
	{13, "HitShape", EFieldKind::RawVector, HIT_POINT},
	{14, "IgnoresMouse", EFieldKind::Struct, IGNORES_MOUSE_FIELDS},
	{16, "DoubleClickAsClick", EFieldKind::Bool},
};
const SFieldInfo WINDOW_FIELDS[9] = {
	{1, "Base", EFieldKind::Struct, WINDOW_BASE_FIELDS},
	{13, "Visible", EFieldKind::Bool},
	{14, "Enabled", EFieldKind::Bool},
	{15, "MessageHandlers", EFieldKind::Vector, HANDLER_ITEM},
	{16, "Text", EFieldKind::RecordRef, {}, &IsRecordOf<SForegroundTextString>},
	{17, "Name", EFieldKind::String},
	{18, "Tooltip", EFieldKind::RecordRef, {}, &IsRecordOf<SText>},
	{19, "Priority", EFieldKind::Int},
	{20, "Placement", EFieldKind::Struct, UI_PLACEMENT_FIELDS},
};

namespace
{
// One more level of nesting, because SWindowSimple adds no fields but still stores its SWindow
// part through AddBase. A window's name is thus reached as chunk 1, then chunk 17.
constexpr SFieldInfo WINDOW_SIMPLE_FIELDS[] = {{1, "Window", EFieldKind::Struct, WINDOW_FIELDS}};
constexpr SFieldInfo WINDOW_SIMPLE_SHARED_FIELDS[] = {{1, "Shared", EFieldKind::Struct, WINDOW_SHARED_FIELDS}};
} // namespace

REGISTER_RECORD_SOURCE(SWindowSimple, "SWindowSimple", WINDOW_SIMPLE_FIELDS)
REGISTER_RECORD_SOURCE(SWindowSimpleShared, "SWindowSimpleShared", WINDOW_SIMPLE_SHARED_FIELDS)
REGISTER_RECORD_SOURCE(SWin3DObjSizeDesc, "SWin3DObjSizeDesc", SIZE_DESC_FIELDS)
// The 3-D object records carry a raw 64-byte block per entry, which no
// record source can name; they come into the data from their own tools.

int SUIPlacement::Serialize(IBinSaver &saver)
{
	// Each member is an SOptional, so its chunk holds a value in 1 and a set flag in 2. An unset
	// member is still written, with flag 0, which keeps "not given" distinct from a given zero.
	saver.Add(7, &position);
	saver.Add(8, &nearMargins);
	saver.Add(9, &farMargins);
	saver.Add(10, &size);
	saver.Add(11, &vertical);
	saver.Add(12, &horizontal);
	return 0;
}

int SUIDesc::Serialize(IBinSaver &saver)
{
	// For records declared with UI_RECORD_METHODS the number read here does not last: PostLoad
	// replaces it with the record's createsID, 0x110772C1 for SWindowSimple.
	saver.Add(2, &nClassTypeID);
	return 0;
}

int SWindowBaseDesc::Serialize(IBinSaver &saver)
{
	saver.AddBase<SUIDesc>(this);
	saver.AddRecordRef(3, &shared);
	return 0;
}

int SUIStateSequence::Serialize(IBinSaver &saver)
{
	saver.Add(3, &bFlag);
	saver.Add(4, &states);
	return 0;
}

int SWindowMessageHandler::Serialize(IBinSaver &saver)
{
	saver.Add(6, &bWaitForStates);
	saver.Add(7, &bNewRun);
	saver.Add(8, &szReaction);
	saver.Add(9, &states);
	saver.Add(10, &szMessage);
	return 0;
}

int SWindowShared::Serialize(IBinSaver &saver)
{
	saver.AddBase<SWindowBaseShared>(this);
	saver.Add(9, &children);
	saver.AddRecordRef(10, &background);
	saver.AddRecordRef(11, &topPart);
	saver.Add(12, &defaultPlacement);
	saver.Add(13, &hitShape);
	// The flag has a chunk of its own around it, so it cannot be a plain Add(14). FinishChunk
	// belongs inside the condition, as it closes only a chunk that was opened.
	if (saver.StartChunk(14, 1))
	{
		saver.Add(2, &bIgnoresMouse);
		saver.FinishChunk();
	}
	saver.Add(16, &bDoubleClickAsClick);
	return 0;
}

int SWindow::Serialize(IBinSaver &saver)
{
	saver.AddBase<SWindowBaseDesc>(this);
	// Windows are visible and enabled unless their record says otherwise.
	if (!saver.IsReading() || saver.CountChunks(13) != 0)
		saver.Add(13, &bVisible);
	// When chunk 14 is absent on reading, Add is skipped and bEnabled keeps the 1 it was
	// constructed with. Writing always stores the flag.
	if (!saver.IsReading() || saver.CountChunks(14) != 0)
		saver.Add(14, &bEnabled);
	saver.Add(15, &messageHandlers);
	saver.AddRecordRef(16, &text);
	saver.Add(17, &szName);
	saver.AddRecordRef(18, &tooltip);
	saver.Add(19, &nPriority);
	saver.Add(20, &placement);
	return 0;
}

int SWindowSimple::Serialize(IBinSaver &saver)
{
	saver.AddBase<SWindow>(this);
	return 0;
}

int SWindowSimpleShared::Serialize(IBinSaver &saver)
{
	saver.AddBase<SWindowShared>(this);
	return 0;
}

int SWin3DObjSizeDesc::Serialize(IBinSaver &saver)
{
	saver.Add(1, &nSecond);
	saver.Add(2, &nFirst);
	return 0;
}

int SWin3DObj::SEntry::Serialize(IBinSaver &saver)
{
	saver.Add(1, &block);
	saver.AddRecordRef(3, &size);
	return 0;
}

int SWin3DObj::Serialize(IBinSaver &saver)
{
	// The reference keeps only records whose type id is MODEL_RECORD_ID; one of another class
	// becomes null.
	saver.AddRecordRef(1, &model);
	saver.Add(2, &entries);
	return 0;
}
} // namespace NDb
