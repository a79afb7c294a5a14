// Feeds the bytes as one record source file to the record compiler, as gdbc
// compile reads it: NDb::CompileRecordSources over the text in memory, with
// the record classes gdbc knows (the texts, the game data records and the
// records of the user interface, the camera and cursor records). When
// the source compiles, the records it yields go the way of the tools: the
// database file is dumped back to a source, which must compile again to the
// very same bytes.
// Inputs above a kilobyte are skipped: a few records already carry every
// field kind, and larger sources only slow the search down.
// Seeds: the demo record sources cut into files of up to a kilobyte, one per
// source file and record class (the records of that class that fit).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fileio/record_source.h"
#include "fileio/resource_db.h"
#include "misc/class_registry.h"

// The record classes the compiler knows.
LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(GameDataRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
LINK_REGISTRATION_UNIT(CameraRecords)

namespace
{
constexpr size_t MAX_INPUT = FUZZ_MAX_LEN;

void Check(bool condition)
{
	if (!condition)
		abort();
}

bool Compile(const nstl::string &text, nstl::vector<uint8_t> *image, nstl::string *errors)
{
	nstl::vector<NDb::SRecordSourceText> sources;
	NDb::SRecordSourceText source;
	source.name = "fuzz.xml";
	source.text = text;
	sources.push_back(source);
	return NDb::CompileRecordSources(sources, image, errors);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > MAX_INPUT)
		return 0;
	nstl::string text;
	if (size > 0)
		text.assign(reinterpret_cast<const char *>(data), size);
	nstl::vector<uint8_t> image;
	nstl::string errors;
	if (Compile(text, &image, &errors))
	{
		Check(errors.empty());
		nstl::string dumped;
		Check(NDb::DumpDatabaseImage(image.data(), static_cast<int>(image.size()), "fuzz.gdb", &dumped, &errors));
		nstl::vector<uint8_t> again;
		Check(Compile(dumped, &again, &errors));
		Check(again.size() == image.size() && (image.empty() || memcmp(again.data(), image.data(), image.size()) == 0));
	}
	else
		Check(!errors.empty());
	// References made stub records in the cache; each input starts without them.
	NDb::ClearCache();
	return 0;
}
