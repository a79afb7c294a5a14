// Feeds the bytes to the data storage's archive reader as a mounted ".pak":
// the central directory is read with CZipDirectory::Read from a memory file,
// then every member (the first 64) is looked at as the storage registers it
// (name, time, sizes, attributes) and opened twice with OpenMember, reading
// the member stream to its end each time: the second open of a stored member
// takes the path that skips the CRC check. An opened member must be as long
// as the directory says.
// Seeds: small archives made by zip and by Python's zipfile (stored and
// deflated members, a folder entry, an empty member, a data descriptor) and
// the demo data's base.pak and sounds.pak.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fileio/data_stream_interface.h"
#include "fileio/mem_file.h"
#include "fileio/zip_directory.h"
#include "platform/debug_output.h"

namespace
{
constexpr int MAX_MEMBERS = 64;

void Check(bool condition)
{
	if (!condition)
		abort();
}

// Every refused member is reported on the debugger output; not wanted per input.
void SilenceDebugOutput()
{
	static const bool silenced = (NPlatform::SetDebugSink([](const char *) {}), true);
	(void)silenced;
}

// Reads the member to its end as a file reader would, in blocks, and checks
// that it holds what its statistics say.
void ReadMember(IDataStream *member, uint32_t expectedSize)
{
	CObj<IDataStream> hold(member);
	SFileStats stats;
	Check(member->GetStats(&stats));
	Check(stats.nSize == expectedSize && static_cast<uint32_t>(member->GetSize()) == expectedSize);
	uint8_t block[4096];
	int64_t total = 0;
	for (;;)
	{
		const int got = member->Read(block, sizeof(block));
		Check(got >= 0 && got <= static_cast<int>(sizeof(block)));
		if (got == 0)
			break;
		total += got;
	}
	Check(total == static_cast<int64_t>(expectedSize));
	// Back to the start and a read across the end, as a seeking reader does.
	member->Seek(0, SEEK_FROM_START);
	Check(member->Read(block, 16) == static_cast<int>(expectedSize < 16 ? expectedSize : 16));
	member->Seek(-3, SEEK_FROM_END);
	member->Read(block, 8);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	SilenceDebugOutput();
	if (size > 0x7fffffffu)
		return 0;
	CObj<CMemFile> archive = new CMemFile(static_cast<int>(size), STREAM_READ);
	if (size > 0)
		memcpy(archive->GetBuffer(), data, size);

	NDataStorage::CZipDirectory directory;
	if (!directory.Read(archive))
	{
		Check(directory.GetCount() == 0);
		return 0;
	}
	const int count = directory.GetCount() < MAX_MEMBERS ? directory.GetCount() : MAX_MEMBERS;
	for (int i = 0; i < count; ++i)
	{
		const nstl::string name = directory.GetName(i);
		Check(name.find('/') == nstl::string::npos);
		(void)directory.GetMethod(i);
		(void)directory.GetTime(i);
		(void)directory.GetCompressedSize(i);
		(void)directory.GetCrc(i);
		(void)directory.IsFolder(i);
		const uint32_t memberSize = directory.GetSize(i);
		for (int open = 0; open < 2; ++open)
		{
			IDataStream *member = directory.OpenMember(archive, i);
			if (member == nullptr)
				break;
			ReadMember(member, memberSize);
		}
	}
	Check(directory.OpenMember(archive, directory.GetCount()) == nullptr);
	Check(directory.OpenMember(archive, -1) == nullptr);
	return 0;
}
