/*
 * Turns an animation kind into its fixed name, then walks a figure's animation set in order and
 * answers the record, or record number, of the first entry with that name.
 */
#include "world/view/animation_kinds.h"

#include "world/records/db_external_records.h"

namespace NVisit
{
const char *const MARK_CUT_START = "B_cut";
const char *const MARK_CUT_END = "E_cut";
const char *const MARK_ACTION = "action";

namespace
{
// The index is the EAnimationKind value, so the order must follow that enum. Kinds 0 and 12 share
// "idle00", and ANIMATION_HELD (13) equals the count, which puts it just past the end.
const char *const KIND_NAMES[] = {"idle00", "move", "attack", "rangeattack", "cast", "hit", "death", "specability",
	"specability1", "specability2", "moveStart", "moveEnd", "idle00"};
constexpr int32_t KIND_NAME_COUNT = static_cast<int32_t>(sizeof(KIND_NAMES) / sizeof(KIND_NAMES[0]));
} // namespace

const char *GetAnimationKindName(int32_t kind)
{
	if (kind < 0 || kind >= KIND_NAME_COUNT)
		return "";
	return KIND_NAMES[kind];
}

NDb::SBasicSkelAnim *FindAnimationRecord(const NDb::SAnimSet *animSet, int32_t kind)
{
	if (animSet == nullptr)
		return nullptr;
	const char *name = GetAnimationKindName(kind);
	for (const NDb::SAnimSet::SNamedAnimation &entry : animSet->animations)
	{
		// Same length and the same bytes: the first match answers, even without a record.
		if (entry.name == name)
			return entry.animation.GetPtr();
	}
	return nullptr;
}

int32_t FindAnimationByKind(const NDb::SAnimSet *animSet, int32_t kind)
{
	const NDb::SBasicSkelAnim *record = FindAnimationRecord(animSet, kind);
	return record != nullptr ? record->GetRecordNumber() : -1;
}
} // namespace NVisit
