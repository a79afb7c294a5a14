/*
 * Makes eight record classes known in two ways: by class id through the class registry, and by tag
 * name as record sources. The same eight stand in both lists, so a class added here needs a line
 * in each.
 */
#include "world/db_external_records.h"

#include "fileio/record_source.h"
#include "misc/class_registry.h"

REGISTER_CLASS(NDb::STexture::typeID, NDb::STexture)
REGISTER_CLASS(NDb::SModel::typeID, NDb::SModel)
REGISTER_CLASS(NDb::SAnimSet::typeID, NDb::SAnimSet)
REGISTER_CLASS(NDb::SEffect::typeID, NDb::SEffect)
REGISTER_CLASS(NDb::SSound::typeID, NDb::SSound)
REGISTER_CLASS(NDb::SCharacter::typeID, NDb::SCharacter)
REGISTER_CLASS(NDb::SArenaDesc::typeID, NDb::SArenaDesc)
REGISTER_CLASS(NDb::SArenaBuilding::typeID, NDb::SArenaBuilding)
DEFINE_REGISTRATION_UNIT(ExternalRecords)

namespace NDb
{
namespace
{
// Sources write these records without fields: <STexture ID="2003" />.
constexpr std::span<const SFieldInfo> NO_FIELDS;
} // namespace

// With an empty field list a source entry supplies no field values, so records of one class differ
// by their ID alone.
REGISTER_RECORD_SOURCE(STexture, "STexture", NO_FIELDS)
REGISTER_RECORD_SOURCE(SModel, "SModel", NO_FIELDS)
REGISTER_RECORD_SOURCE(SAnimSet, "SAnimSet", NO_FIELDS)
REGISTER_RECORD_SOURCE(SEffect, "SEffect", NO_FIELDS)
REGISTER_RECORD_SOURCE(SSound, "SSound", NO_FIELDS)
REGISTER_RECORD_SOURCE(SCharacter, "SCharacter", NO_FIELDS)
REGISTER_RECORD_SOURCE(SArenaDesc, "SArenaDesc", NO_FIELDS)
REGISTER_RECORD_SOURCE(SArenaBuilding, "SArenaBuilding", NO_FIELDS)
} // namespace NDb
