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
	// The texture record of the glyph cells, kept as its class id and number:
	// the 2D code needs only the number, and the texture record class lives
	// with the code that loads textures.
	struct SRecordKey
	{
		int32_t classId = 0;
		int32_t record = 0;
		void GetRecordKey(int32_t *outClassId, int32_t *outRecord) const
		{
			*outClassId = classId;
			*outRecord = record;
		}
		void SetRecordKey(int32_t newClassId, int32_t newRecord)
		{
			classId = newClassId;
			record = newRecord;
		}
	};
	SRecordKey texture;

	// The texture record number; 0 when the record names none.
	int32_t GetTextureRecord() const { return texture.classId != 0 ? texture.record : 0; }

	// Chunk 11 the face, 15 the texture record.
	int Serialize(IBinSaver &saver) override;
};
} // namespace NDb
