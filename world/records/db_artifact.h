#pragma once
// The artifact record: its class (for random placement) and its kind (the
// effect it has on the hero that carries it).
#include <cstdint>

#include "fileio/resource_db.h"
#include "misc/nstl/string.h"
#include "world/records/db_external_records.h"

namespace NDb
{
struct SArtifact : public CResource
{
	DB_RECORD_METHODS(SArtifact, 0x21128C81);

public:
	// Carried unchanged; its meaning is its readers'.
	nstl::string label;
	// The model shown for the artifact; random placement draws only artifacts that have one.
	CRecordRef<SModel> model;
	// 0, 1 or 2: the class a random artifact of a class is drawn from.
	int32_t artifactClass = 0;
	// Carried unchanged; its meaning is its readers'.
	int32_t value = 0;
	// Selects the stat bonus applied when a hero equips it; artifacts are counted by kind.
	int32_t kind = 0;

	int Serialize(IBinSaver &saver) override;
};
} // namespace NDb
