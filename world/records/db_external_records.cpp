#include "world/records/db_external_records.h"

#include "fileio/record_source.h"
#include "misc/class_registry.h"

REGISTER_CLASS(NDb::SWind::typeID, NDb::SWind)
DEFINE_REGISTRATION_UNIT(ExternalRecords)

namespace NDb
{
namespace
{
// Sources write these records without fields: <SWind ID="3" />.
constexpr std::span<const SFieldInfo> NO_FIELDS;
} // namespace

REGISTER_RECORD_SOURCE(SWind, "SWind", NO_FIELDS)
} // namespace NDb
