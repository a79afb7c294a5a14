/*
 * Registers the font record class and its field table, and moves the face and glyph texture
 * reference to and from storage.
 */
#include "scene2d/records/font_record.h"

#include "fileio/record_source.h"
#include "misc/class_registry.h"

DEFINE_REGISTRATION_UNIT(FontRecords)

REGISTER_CLASS(NDb::SFont::typeID, NDb::SFont)

namespace NDb
{
namespace
{
// Chunk numbers 11 and 15 must stay equal to those in Serialize.
constexpr SFieldInfo FONT_FIELDS[] = {
	{11, "Face", EFieldKind::String},
	{15, "Texture", EFieldKind::RecordRef},
};
} // namespace

int SFont::Serialize(IBinSaver &saver)
{
	saver.AddString(11, &face);
	saver.AddRecordRef(15, &texture);
	return 0;
}
} // namespace NDb

REGISTER_RECORD_SOURCE(NDb::SFont, "SFont", NDb::FONT_FIELDS)
