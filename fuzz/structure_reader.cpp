// Feeds the bytes to the chunked structure reader (CStructureSaver in reading
// mode, with the world's classes and records registered so that objects are
// created by class id) along the two paths the program reads such files:
//  - as a saved world, the root holding the version tracker in chunk 1 and
//    the world in chunk 2 (both object pointers, each object holding further
//    pointers and containers), then the world checksum is taken;
//  - as a ".gdb" record file, when the database's own check accepts it: the
//    record list is read into the record cache as the data storage's loader
//    does, and the post-load pass runs over the records.
// The record cache is emptied after every input. A damaged file can tie the
// objects it makes into reference cycles, which counted pointers never free
// (the serializer's and the world's damaged-file tests accept them too); once
// the roots and the cache let go, the target destroys the contents of the
// loaded objects still valid, so that they do not pile up over millions of
// inputs. Any other leak is still reported. Inputs above its MAX_LEN (4 KB, fuzz/targets.cmake) are skipped to
// keep thousands of inputs a second (every object of a file is made and read).
// Seeds: saved worlds written by the world save test's layout (a bare world
// and one with two players, plain and compressed), and .gdb files compiled by
// gdbc from the demo record sources.
#include <cstdint>
#include <cstdlib>

#include "fileio/data_stream.h"
#include "fileio/resource_db.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "platform/debug_output.h"
#include "world/game/world.h"
#include "world/kingdom/hero.h"
#include "world/kingdom/player.h"
#include "world/state/version_tracker.h"
#include "world/world_registrations.h"

LINK_REGISTRATION_UNIT(WorldModelClasses)
LINK_REGISTRATION_UNIT(GameDataRecords)
LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(CameraRecords)

namespace
{
constexpr size_t MAX_INPUT = FUZZ_MAX_LEN;

// A damaged compressed chunk is reported on the debugger output; not wanted per input.
void SilenceDebugOutput()
{
	static const bool silenced = (NPlatform::SetDebugSink([](const char *) {}), true);
	(void)silenced;
}

void ToStream(const uint8_t *data, size_t size, CMemoryStream *stream)
{
	if (size > 0)
		stream->Write(data, static_cast<int>(size));
	stream->Seek(0);
}

using TLoaded = nstl::vector<CPtr<CObjectBase>>;

// What is still valid here is held by nothing but a reference cycle.
void ReleaseCycles(TLoaded *loaded)
{
	for (const CPtr<CObjectBase> &obj : *loaded)
		if (IsValid(obj))
			obj->ForceDestroyContents();
	loaded->clear();
}

void ReadSavedWorld(const uint8_t *data, size_t size, TLoaded *loaded)
{
	CMemoryStream stream;
	ToStream(data, size, &stream);
	CObj<NWorld::CRMVersionTracker> tracker;
	CObj<NWorld::CWorld> world;
	{
		CObj<CStructureSaver> saver = new CStructureSaver(&stream, SAVER_READ, TExternalObjects());
		saver->AddObj(1, &tracker);
		saver->AddObj(2, &world);
		saver->GetLoadedObjects(loaded);
	}
	if (IsValid(tracker))
		(void)tracker->GetCRC();
}

void ReadDatabase(const uint8_t *data, size_t size, TLoaded *loaded)
{
	nstl::string reason;
	if (!NDb::CheckDatabaseImage(data, static_cast<int>(size), &reason))
		return;
	CMemoryStream stream;
	ToStream(data, size, &stream);
	{
		CObj<CStructureSaver> saver = new CStructureSaver(&stream, SAVER_READ, TExternalObjects());
		if (saver->StartChunk(1, 1))
		{
			NDb::LoadRecordList(*saver);
			saver->FinishChunk();
		}
		saver->GetLoadedObjects(loaded);
	}
	NDb::PostLoadAll();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	SilenceDebugOutput();
	// A compressed chunk unpacks up to 96 times larger: a few kilobytes are plenty.
	if (size > MAX_INPUT)
		return 0;
	TLoaded loaded;
	ReadSavedWorld(data, size, &loaded);
	NDb::ClearCache();
	ReleaseCycles(&loaded);
	ReadDatabase(data, size, &loaded);
	NDb::ClearCache();
	ReleaseCycles(&loaded);
	return 0;
}
