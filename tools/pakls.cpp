// pakls DATA_DIR: mounts a data folder as the game does and lists every file
// the data storage can open, one line per data-relative name in name order:
// the name, its size in bytes and the CRC-32 of its contents, tab separated.
// Damaged archives and members, and loose files too large to serve, are
// reported on standard error and make the exit status non-zero; every other
// file is still listed.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <zlib.h>

#include "fileio/data_storage.h"
#include "fileio/file_paths.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"

namespace
{
class CNameCollector : public NDataStorage::IMountListener
{
	OBJECT_NOCOPY_METHODS(CNameCollector);
	nstl::vector<nstl::string> *names = nullptr;

public:
	CNameCollector() = default;
	explicit CNameCollector(nstl::vector<nstl::string> *target) : names(target) {}
	void OnEntryMounted(const char *name) override
	{
		if (names)
			names->push_back(nstl::string(name));
	}
};

// Reads the stream to its end; false when a read fails.
bool Digest(IDataStream *stream, uint32_t *size, uint32_t *crc)
{
	static unsigned char buffer[1 << 16];
	uLong sum = crc32(0L, Z_NULL, 0);
	uint32_t total = 0;
	for (;;)
	{
		const int got = stream->Read(buffer, int(sizeof(buffer)));
		if (got < 0)
			return false;
		if (got == 0)
			break;
		sum = crc32(sum, buffer, uInt(got));
		total += uint32_t(got);
	}
	*size = total;
	*crc = uint32_t(sum);
	return true;
}
int Usage(FILE *to, int status)
{
	std::fprintf(to, "usage: pakls DATA_DIR\n"
					 "Mounts DATA_DIR as the game does and lists every file it serves, in name order:\n"
					 "the data-relative name, the size in bytes and the CRC-32, tab separated.\n"
					 "Damaged archives or members and files too large to serve are reported on\n"
					 "standard error and make the exit status 1, as does a DATA_DIR that is no\n"
					 "folder; 2 means a bad command line.\n");
	return status;
}
} // namespace

int main(int argc, char **argv)
{
	if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
		return Usage(stdout, 0);
	if (argc != 2)
		return Usage(stderr, 2);
	const uint32_t attributes = NFile::GetAttributes(argv[1]);
	if (attributes == 0xffffffffu || !(attributes & 0x10))
	{
		std::fprintf(stderr, "pakls: %s is not a folder\n", argv[1]);
		return 1;
	}

	nstl::vector<nstl::string> names;
	CNameCollector *collector = new CNameCollector(&names);
	NDataStorage::AddMountListener(collector);
	NDataStorage::Mount(argv[1]);
	NDataStorage::RemoveMountListener(collector);

	bool damaged = false;
	for (const NDataStorage::SArchiveInfo &archive : NDataStorage::GetArchives())
		if (!archive.readable)
		{
			std::fprintf(stderr, "pakls: damaged archive %s: its central directory is not recognised\n", archive.name.c_str());
			damaged = true;
		}

	for (const nstl::string &name : NDataStorage::GetOversizedFiles())
	{
		std::fprintf(stderr, "pakls: %s is larger than 1 GB and is not served\n", name.c_str());
		damaged = true;
	}

	std::sort(names.begin(), names.end());
	for (const nstl::string &name : names)
	{
		CPtr<IDataStream> stream = NFile::OpenRead(name.c_str(), 1);
		uint32_t size = 0;
		uint32_t crc = 0;
		if (!stream || !Digest(stream, &size, &crc))
		{
			std::fprintf(stderr, "pakls: cannot read %s: the file or archive member is damaged\n", name.c_str());
			damaged = true;
			continue;
		}
		std::printf("%s\t%u\t%08x\n", name.c_str(), size, crc);
	}
	NDataStorage::Shutdown();
	return damaged ? 1 : 0;
}
