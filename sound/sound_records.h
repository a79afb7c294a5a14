#pragma once
// The database records of sound. The sound record itself (SSound) lives with
// the scene's records, which name it. A music record names its file, which
// is streamed from the data folder.
// SSoundInstance and SSoundEffect are kept for the records that refer to
// them; nothing plays them.
#include <cstdint>

#include "fileio/resource_db.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "scene/records/sound_record.h"

namespace NDb
{
struct SMusic : public CResource
{
	DB_RECORD_METHODS(SMusic, 0x4E119B01);

public:
	nstl::string FileName; // relative to the data folder
	// Stored by the database, read by nothing.
	int32_t Value5 = 0;
	int32_t Value4 = 0;
	int32_t Value6 = 0;
	int32_t Value3 = 0;
	int32_t Value7 = 0;
	int32_t Value1 = 0;

	int Serialize(IBinSaver &saver) override;
};

struct SSoundInstance : public CResource
{
	DB_RECORD_METHODS(SSoundInstance, 0x4E118400);

public:
	CRecordRef<SSound> Sound;
	// Stored by the database, read by nothing.
	int32_t Value2 = 0;
	int32_t Value4 = 0;
	int32_t Value3 = 0;
	uint8_t Flag7 = 0;
	uint8_t Flag6 = 0;
	int32_t Value5 = 0;
	int32_t Value9 = 0;
	int32_t Value8 = 0;

	int Serialize(IBinSaver &saver) override;
};

struct SSoundEffect : public CResource
{
	DB_RECORD_METHODS(SSoundEffect, 0x4E119B00);

public:
	nstl::vector<CRecordRef<SSoundInstance>> Instances;

	int Serialize(IBinSaver &saver) override;
};
} // namespace NDb
