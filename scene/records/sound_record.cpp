#include "scene/records/sound_record.h"

#include "fileio/record_source.h"
#include "misc/class_registry.h"

REGISTER_CLASS(NDb::SSound::typeID, NDb::SSound)
DEFINE_REGISTRATION_UNIT(SoundRecord)

namespace NDb
{
namespace
{
// A field whose chunk is absent keeps its value, so a record read twice (a
// later database entry for the same number) is not cleared by the second.
template <class T> void AddPresent(IBinSaver &saver, uint8_t id, T *field)
{
	if (!saver.IsReading() || saver.CountChunks(id) > 0)
		saver.Add(id, field);
}

constexpr SFieldInfo SOUND_FIELDS[] = {
	{1, "Priority", EFieldKind::Int},
	{2, "Looped", EFieldKind::Bool},
	{3, "MaxDistance", EFieldKind::Float},
	{4, "MinDistance", EFieldKind::Float},
	{5, "LoopEnd", EFieldKind::Int},
	{6, "LoopStart", EFieldKind::Int},
};
} // namespace

REGISTER_RECORD_SOURCE(SSound, "SSound", SOUND_FIELDS)

int SSound::Serialize(IBinSaver &saver)
{
	AddPresent(saver, 1, &Priority);
	AddPresent(saver, 2, &Looped);
	AddPresent(saver, 3, &MaxDistance);
	AddPresent(saver, 4, &MinDistance);
	AddPresent(saver, 5, &LoopEnd);
	AddPresent(saver, 6, &LoopStart);
	return 0;
}
} // namespace NDb
