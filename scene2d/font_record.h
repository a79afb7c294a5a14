#pragma once
// The font record of the resource database: the face name the locale table
// files the font under and the texture record of its glyph cells. The record
// number names the font file "Fonts/<number>".
#include "fileio/resource_db.h"
#include "misc/nstl/string.h"

namespace NDb
{
struct SFont : public CResource
{
	DB_RECORD_METHODS(SFont, 0x12069B84);

public:
	nstl::string face;
	// The texture record of the glyph cells; any record class is accepted
	// here, only its number is used.
	CRecordRef<CResource> texture;

	// Chunk 11 the face, 15 the texture record.
	int Serialize(IBinSaver &saver) override;
};
} // namespace NDb
