/*
 * Names, writes, reads and checks the files that keep a baked lightmaps holder. Saving serialises
 * the holder into a memory stream, then puts those bytes under the data folder in one write.
 * Loading goes the other way: the bytes are read whole, parsed, and the parsed holder is
 * range-checked before a caller gets it, so a refused file yields null and a reason on the
 * console.
 */
#include "lightmaps/lightmap_files.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <vector>

#include "console/console_stream.h"
#include "fileio/data_storage.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"

namespace NGScene
{
namespace
{
constexpr size_t MAX_OBJECT_NAME = 64;

void Report(const nstl::string &name, const nstl::string &reason)
{
	GetConsoleOut() << "ERROR: lightmap file \"" << name.c_str() << "\" refused: " << reason.c_str() << CConsoleStream::EndLine;
}
} // namespace

nstl::string MakeLightmapFileName(int32_t record)
{
	char text[64];
	std::snprintf(text, sizeof(text), "bin\\lightmaps\\%d", int(record));
	return nstl::string(text);
}

// The name is checked in full before *name is touched. For record 7, object "gate" and states 1
// and 0 the result is "bin\lightmaps\7_gate_1_0".
bool MakeLightmapStateFileName(int32_t record, const nstl::string &objectName, int32_t first, int32_t second, nstl::string *name)
{
	if (objectName.empty() || objectName.size() > MAX_OBJECT_NAME || objectName.find("..") != nstl::string::npos)
		return false;
	for (size_t i = 0; i < objectName.size(); ++i)
	{
		// Without the cast, bytes above 127 could be negative where char is signed and would be
		// refused as control characters.
		const unsigned char c = static_cast<unsigned char>(objectName[i]);
		if (c < 32 || c == 127 || c == '/' || c == '\\' || c == ':')
			return false;
	}
	// Large enough for the longest result: 14 characters of folder, three numbers of up to 11, a
	// name of up to 64, three underscores and the terminator make 115. Raising MAX_OBJECT_NAME
	// means checking this size again.
	char text[160];
	std::snprintf(text, sizeof(text), "bin\\lightmaps\\%d_%s_%d_%d", int(record), objectName.c_str(), int(first), int(second));
	*name = text;
	return true;
}

void WriteLightmapsHolder(CLightmapsHolder *holder, CMemoryStream *stream)
{
	CObj<CLightmapsHolder> stored = holder;
	CObj<IBinSaver> saver = CreateStructureSaver(stream, SAVER_WRITE);
	saver->AddObj(1, &stored);
}

nstl::string CheckLightmapsHolder(const CLightmapsHolder &holder)
{
	const int32_t count = int32_t(holder.images.size());
	if (count > MAX_LIGHTMAP_ATLASES)
		return "too many atlases";
	for (const CArray2D<uint32_t> &image : holder.images)
	{
		if (image.GetSizeX() <= 0 || image.GetSizeY() <= 0 || image.GetSizeX() > MAX_LIGHTMAP_SIDE || image.GetSizeY() > MAX_LIGHTMAP_SIDE)
			return "an atlas of a wrong size";
	}
	for (auto it = holder.map.begin(); it != holder.map.end(); ++it)
	{
		// The atlas index is checked first because the next step uses it to pick the image whose
		// size bounds the corner.
		const SLightmapInfo &info = it->second;
		if (info.atlas < 0 || info.atlas >= count)
			return "an entry names no atlas";
		const CArray2D<uint32_t> &image = holder.images[size_t(info.atlas)];
		if (info.x < 0 || info.y < 0 || info.x >= image.GetSizeX() || info.y >= image.GetSizeY())
			return "an entry lies outside its atlas";
		// NaN fails both comparisons that follow, so only the finiteness test catches it.
		if (!std::isfinite(info.density) || info.density <= 0 || info.density > 1000)
			return "an entry has a wrong density";
	}
	return nstl::string();
}

CObj<CLightmapsHolder> ReadLightmapsHolder(const void *data, int32_t size, nstl::string *error)
{
	CObj<CLightmapsHolder> holder;
	if (size <= 0 || size > MAX_LIGHTMAP_FILE_BYTES)
	{
		*error = "a wrong file size";
		return nullptr;
	}
	CMemoryStream stream;
	stream.Write(data, size);
	// Writing left the position at the end of the bytes; the reader has to start at the beginning.
	stream.Seek(0);
	try
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
		saver->AddObj(1, &holder);
	}
	catch (const std::exception &e)
	{
		*error = e.what();
		return nullptr;
	}
	// Parsing can end without an exception and still leave the holder null, for example when
	// nothing was stored in it.
	if (!IsValid(holder))
	{
		*error = "no lightmaps in the file";
		return nullptr;
	}
	*error = CheckLightmapsHolder(*holder);
	if (!error->empty())
		return nullptr;
	return holder;
}

bool SaveLightmapsFile(const nstl::string &name, CLightmapsHolder *holder)
{
	if (!IsValid(holder))
		return false;
	// Without a mounted data folder the name would resolve against the
	// working folder: nothing is written outside the data folder.
	if (NDataStorage::GetRootFolder().empty())
	{
		GetConsoleOut() << "ERROR: cannot write the lightmap file \"" << name.c_str() << "\": no data folder is mounted" << CConsoleStream::EndLine;
		return false;
	}
	CMemoryStream stream;
	WriteLightmapsHolder(holder, &stream);
	CObj<IDataStream> file = NFile::OpenWrite(name.c_str(), 1);
	const int32_t size = stream.GetSize();
	// The tests run left to right, so a file that did not open is never written to, and a short
	// write or a failed flush also counts as failure.
	if (!file || file->Write(stream.GetBuffer(), size) != size || !file->Flush())
	{
		GetConsoleOut() << "ERROR: cannot write the lightmap file \"" << name.c_str() << "\"" << CConsoleStream::EndLine;
		return false;
	}
	return true;
}

CObj<CLightmapsHolder> LoadLightmapsFile(const nstl::string &name)
{
	CObj<IDataStream> file = NFile::OpenRead(name.c_str(), 1);
	if (!file)
		return nullptr;
	// The size is judged before the buffer is allocated, so an oversized file costs no memory.
	// ReadLightmapsHolder repeats the test for callers that bring their own bytes.
	const int32_t size = file->GetSize();
	if (size <= 0 || size > MAX_LIGHTMAP_FILE_BYTES)
	{
		Report(name, "a wrong file size");
		return nullptr;
	}
	std::vector<char> bytes(static_cast<size_t>(size));
	if (file->Read(bytes.data(), size) != size)
	{
		Report(name, "a read error");
		return nullptr;
	}
	nstl::string error;
	CObj<CLightmapsHolder> holder = ReadLightmapsHolder(bytes.data(), size, &error);
	if (!holder)
		Report(name, error);
	return holder;
}
} // namespace NGScene
