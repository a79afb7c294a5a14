/*
 * Describes the artifact record twice: as a table of named, typed fields and as the chunks
 * Serialize exchanges with a saver. The two meet only in the chunk number, so a field added or
 * renumbered has to change in both.
 */
#include "world/records/db_artifact.h"

#include "fileio/record_source.h"
#include "misc/class_registry.h"

REGISTER_CLASS(NDb::SArtifact::typeID, NDb::SArtifact)
DEFINE_REGISTRATION_UNIT(ArtifactRecords)

namespace NDb
{
namespace
{
constexpr SFieldInfo ARTIFACT_FIELDS[] = {
	{1, "Label", EFieldKind::String},
	{2, "Model", EFieldKind::RecordRef, {}, &IsRecordOf<SModel>},
	{3, "Class", EFieldKind::Int},
	{4, "Value", EFieldKind::Int},
	{5, "Kind", EFieldKind::Int},
};
} // namespace

REGISTER_RECORD_SOURCE(SArtifact, "SArtifact", ARTIFACT_FIELDS)

int SArtifact::Serialize(IBinSaver &saver)
{
	saver.AddString(1, &label);
	saver.AddRecordRef(2, &model);
	saver.Add(3, &artifactClass);
	saver.Add(4, &value);
	saver.Add(5, &kind);
	return 0;
}
} // namespace NDb
