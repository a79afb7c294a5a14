#include "fileio/structure_saver.h"

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "fileio/chunk_compressor.h"
#include "fileio/data_storage.h"
#include "fileio/data_stream.h"
#include "misc/class_registry.h"
#include "platform/debug_output.h"

namespace
{
enum ETopChunk : uint8_t
{
	CHUNK_OBJECT_TABLE = 0,
	CHUNK_BODY = 1,
	CHUNK_OBJECT_DATA = 2,
	CHUNK_COMPRESSED_MARK = 3,
	CHUNK_VERSION = 4,
	CHUNK_EXTERNALS = 5,
};

// Room reserved in front of a chunk being built: the id and the longest length.
constexpr int MAX_HEADER = 5;
// A top-level length value (2L or 2L + 1) from here on is refused: 100,000,000 payload bytes at most.
constexpr uint32_t TOP_LENGTH_LIMIT = 200000002u;
constexpr int OBJECT_RECORD_SIZE = 9;
constexpr int EXTERNAL_RECORD_SIZE = 8;
const char COMPRESSED_MARK[3] = {'A', '3', '\0'};
const char NOT_REGISTERED_FILE[] = "NotRegistered.txt";
const char FAILED_COMPRESSION_FILE[] = "SendThisOrbek.pls";

void PutInt32(uint8_t *dst, uint32_t v)
{
	dst[0] = static_cast<uint8_t>(v);
	dst[1] = static_cast<uint8_t>(v >> 8);
	dst[2] = static_cast<uint8_t>(v >> 16);
	dst[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t GetInt32(const uint8_t *src)
{
	return static_cast<uint32_t>(src[0]) | (static_cast<uint32_t>(src[1]) << 8) |
		(static_cast<uint32_t>(src[2]) << 16) | (static_cast<uint32_t>(src[3]) << 24);
}

void AppendBytes(nstl::vector<uint8_t> *buffer, const void *data, int size)
{
	if (size <= 0)
		return;
	const size_t at = buffer->size();
	buffer->resize(at + static_cast<size_t>(size));
	memcpy(buffer->data() + at, data, static_cast<size_t>(size));
}

void AppendInt32(nstl::vector<uint8_t> *buffer, uint32_t v)
{
	uint8_t bytes[4];
	PutInt32(bytes, v);
	AppendBytes(buffer, bytes, 4);
}

// Writes the id and length of a chunk at dst; returns the header size (2 or 5).
int PutChunkHeader(uint8_t *dst, uint8_t id, int length)
{
	dst[0] = id;
	if (length <= 127)
	{
		dst[1] = static_cast<uint8_t>(length * 2);
		return 2;
	}
	PutInt32(dst + 1, static_cast<uint32_t>(length) * 2 + 1);
	return 5;
}

// Diagnostic files go to the current folder, where a player finds them to send in.
void WriteDiagnosticFile(const char *name, const void *data, int size)
{
	CObj<IDataStream> file = NFile::OpenWrite(name, 0);
	if (!IsValid(file))
	{
		NPlatform::OutputDebugText("structure saver: cannot create diagnostic file\n");
		return;
	}
	if (size > 0)
		file->Write(data, size);
	file->Flush();
}

// The readable name of an object's class ("NWorld::CHero"), for the report of
// classes without an id; the compiler's mangled name when demangling fails.
nstl::string GetTypeName(const CObjectBase *obj)
{
	const char *mangled = typeid(*obj).name();
	int status = 0;
	char *readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
	nstl::string name(status == 0 && readable != nullptr ? readable : mangled);
	free(readable);
	return name;
}

void ToMemoryStream(const nstl::vector<uint8_t> &data, CMemoryStream *target)
{
	target->SetSize(0);
	if (!data.empty())
		target->Write(data.data(), static_cast<int>(data.size()));
	target->Seek(0);
}

void FromMemoryStream(CMemoryStream &source, nstl::vector<uint8_t> *data)
{
	const int size = source.GetSize();
	data->clear();
	data->resize(static_cast<size_t>(size));
	if (size > 0)
		memcpy(data->data(), source.GetBuffer(), static_cast<size_t>(size));
}

// The compressor's output for data, checked by decompressing it again. When the
// check fails, the data goes to the diagnostic file and the literal-only form,
// which always decodes, is used instead.
void CompressChunk(const nstl::vector<uint8_t> &data, nstl::vector<uint8_t> *packed)
{
	CMemoryStream source;
	ToMemoryStream(data, &source);
	CMemoryStream target;
	{
		CChunkCompressor compressor;
		compressor.Compress(source, target);
	}
	CMemoryStream check;
	bool same = false;
	try
	{
		target.Seek(0);
		CChunkCompressor decompressor;
		decompressor.Decompress(target, check);
		same = check.GetSize() == static_cast<int>(data.size()) &&
			(data.empty() || memcmp(check.GetBuffer(), data.data(), data.size()) == 0);
	}
	catch (const SFileIOError &)
	{
		same = false;
	}
	if (!same)
	{
		WriteDiagnosticFile(FAILED_COMPRESSION_FILE, data.data(), static_cast<int>(data.size()));
		source.Seek(0);
		target.SetSize(0);
		CChunkCompressor compressor;
		compressor.CompressLiterals(source, target);
	}
	FromMemoryStream(target, packed);
}

// The compressed form spends at least 19 bits on 226 bytes, so an uncompressed
// size beyond this comes only from damaged data.
bool IsPlausibleUnpackedSize(uint32_t unpacked, size_t packed)
{
	return static_cast<uint64_t>(unpacked) <= static_cast<uint64_t>(packed) * 96 + 256;
}

// A damaged compressed chunk reads as empty (missing data reads as zeros) and is
// reported on the debugger output.
void DecompressChunk(nstl::vector<uint8_t> *payload)
{
	if (payload->empty())
		return;
	const bool plausible = payload->size() >= 4 && IsPlausibleUnpackedSize(GetInt32(payload->data()), payload->size());
	if (plausible)
	{
		try
		{
			CMemoryStream source;
			ToMemoryStream(*payload, &source);
			CMemoryStream target;
			CChunkCompressor decompressor;
			decompressor.Decompress(source, target);
			FromMemoryStream(target, payload);
			return;
		}
		catch (const SFileIOError &)
		{
		}
	}
	NPlatform::OutputDebugText("structure saver: damaged compressed chunk read as empty\n");
	payload->clear();
}
} // namespace

CStructureSaver::CStructureSaver(CDataStream *source, int mode, const TExternalObjects &externals)
	: stream(source), reading(mode == SAVER_READ || mode == SAVER_READ_UNCOMPRESSED),
	  compress(mode == SAVER_WRITE_COMPRESSED), uncompressedOnly(mode == SAVER_READ_UNCOMPRESSED)
{
	frames.push_back(SFrame());
	if (reading)
		Read(externals);
	else
	{
		for (const auto &external : externals)
		{
			if (external.second == nullptr)
				continue;
			externalKeys[external.first] = GetObjectKey(external.second);
		}
	}
}

CStructureSaver::~CStructureSaver()
{
	if (stream == nullptr || reading)
		return;
	// Destructors cannot throw: a failing target stream is reported instead.
	try
	{
		Write();
	}
	catch (const SFileIOError &)
	{
		NPlatform::OutputDebugText("structure saver: writing the file failed\n");
	}
}

IBinSaver *CreateStructureSaver(CDataStream *stream, int mode)
{
	return NewStructureSaver(stream, mode, TExternalObjects());
}

IBinSaver *NewStructureSaver(CDataStream *stream, int mode, const TExternalObjects &externals)
{
	if (stream == nullptr)
		return nullptr;
	return new CStructureSaver(stream, mode, externals);
}

// ---- Writing --------------------------------------------------------------

uint32_t CStructureSaver::GetObjectKey(CObjectBase *obj)
{
	auto it = knownObjects.find(obj);
	if (it != knownObjects.end())
		return it->second;
	const uint32_t key = nextKey++;
	knownObjects[obj] = key;
	return key;
}

void CStructureSaver::AppendChunk(uint8_t id, const void *payload, int size)
{
	uint8_t header[MAX_HEADER];
	const int headerSize = PutChunkHeader(header, id, size);
	AppendBytes(&chunks, header, headerSize);
	AppendBytes(&chunks, payload, size);
}

void CStructureSaver::WriteTopChunk(uint8_t id, const nstl::vector<uint8_t> &data, bool compressed)
{
	nstl::vector<uint8_t> packed;
	if (compressed)
		CompressChunk(data, &packed);
	const nstl::vector<uint8_t> &payload = compressed ? packed : data;
	uint8_t header[MAX_HEADER];
	const int headerSize = PutChunkHeader(header, id, static_cast<int>(payload.size()));
	stream->Write(header, headerSize);
	if (!payload.empty())
		stream->Write(payload.data(), static_cast<int>(payload.size()));
}

void CStructureSaver::WriteObjects()
{
	chunks.clear();
	ResetRoot();
	int number = 0;
	while (pendingFront < pending.size())
	{
		CObjectBase *obj = pending[pendingFront++];
		++number;
		const uint32_t classId = NClassRegistry::GetClassId(obj);
		if (classId == NClassRegistry::UNKNOWN_CLASS_ID)
		{
			const nstl::string name = GetTypeName(obj);
			WriteDiagnosticFile(NOT_REGISTERED_FILE, name.c_str(), static_cast<int>(name.size()));
			continue;
		}
		uint32_t key = GetObjectKey(obj);
		AppendInt32(&objectTable, classId);
		AppendInt32(&objectTable, key);
		const uint8_t alive = IsValidObject(obj) ? 1 : 0;
		AppendBytes(&objectTable, &alive, 1);

		StartChunk(1, number);
		DataChunk(0, &key, 4, 1);
		StartChunk(1, 1);
		obj->Serialize(*this);
		FinishChunk();
		FinishChunk();
	}
}

void CStructureSaver::Write()
{
	// Chunks the caller left open end here.
	while (frames.size() > 1)
		FinishChunk();
	nstl::vector<uint8_t> versionData;
	AppendInt32(&versionData, CURRENT_VERSION);
	WriteTopChunk(CHUNK_VERSION, versionData, false);
	WriteTopChunk(CHUNK_BODY, chunks, compress);

	WriteObjects();
	WriteTopChunk(CHUNK_OBJECT_TABLE, objectTable, compress);
	WriteTopChunk(CHUNK_OBJECT_DATA, chunks, compress);
	if (compress)
	{
		nstl::vector<uint8_t> mark;
		AppendBytes(&mark, COMPRESSED_MARK, sizeof(COMPRESSED_MARK));
		WriteTopChunk(CHUNK_COMPRESSED_MARK, mark, false);
	}
	nstl::vector<uint8_t> externalData;
	for (const auto &external : externalKeys)
	{
		AppendInt32(&externalData, static_cast<uint32_t>(external.first));
		AppendInt32(&externalData, external.second);
	}
	WriteTopChunk(CHUNK_EXTERNALS, externalData, false);

	chunks.clear();
	objectTable.clear();
	knownObjects.clear();
	externalKeys.clear();
	pending.clear();
	pendingFront = 0;
}

// ---- Reading --------------------------------------------------------------

void CStructureSaver::ResetRoot()
{
	frames.clear();
	SFrame root;
	root.length = static_cast<int>(chunks.size());
	frames.push_back(root);
}

// Top-level chunks are found by reading chunk after chunk from the start of
// the file. The end of the source, an oversized length or a stream error ends
// the search: the chunk is missing and reads as empty.
bool CStructureSaver::ReadTopChunk(int origin, uint8_t id, nstl::vector<uint8_t> *payload)
{
	payload->clear();
	try
	{
		stream->Seek(origin);
		const int size = stream->GetSize();
		while (stream->GetPosition() < size)
		{
			uint8_t header[MAX_HEADER];
			stream->Read(header, 2);
			uint32_t value = header[1];
			if (value & 1)
			{
				stream->Read(header + 2, 3);
				value = GetInt32(header + 1);
			}
			if (value >= TOP_LENGTH_LIMIT)
				return false;
			const int length = static_cast<int>(value >> 1);
			const int at = stream->GetPosition();
			if (length > size - at)
				return false;
			if (header[0] == id)
			{
				payload->resize(static_cast<size_t>(length));
				if (length > 0)
					stream->Read(payload->data(), length);
				return true;
			}
			stream->Seek(at + length);
		}
	}
	catch (const SFileIOError &)
	{
		payload->clear();
	}
	return false;
}

void CStructureSaver::ReadPackedChunk(int origin, uint8_t id, nstl::vector<uint8_t> *payload)
{
	ReadTopChunk(origin, id, payload);
	if (compress)
		DecompressChunk(payload);
}

void CStructureSaver::Read(const TExternalObjects &externals)
{
	const int origin = stream->GetPosition();
	nstl::vector<uint8_t> data;

	ReadTopChunk(origin, CHUNK_VERSION, &data);
	version = data.size() == 4 ? static_cast<int32_t>(GetInt32(data.data())) : 0;
	ReadTopChunk(origin, CHUNK_COMPRESSED_MARK, &data);
	compress = !data.empty();
	if (compress && uncompressedOnly)
	{
		NPlatform::OutputDebugText("structure saver: compressed data refused where it must not expand\n");
		ResetRoot();
		return;
	}

	ReadPackedChunk(origin, CHUNK_OBJECT_TABLE, &objectTable);
	ReadPackedChunk(origin, CHUNK_OBJECT_DATA, &chunks);
	nstl::vector<uint8_t> body;
	ReadPackedChunk(origin, CHUNK_BODY, &body);
	const int64_t bytes = int64_t(objectTable.size()) + int64_t(chunks.size()) + int64_t(body.size());
	bucketAllowance = bytes * LOADED_BUCKETS_PER_BYTE > MIN_BUCKET_ALLOWANCE ? bytes * LOADED_BUCKETS_PER_BYTE : MIN_BUCKET_ALLOWANCE;

	if (version > 2)
	{
		ReadTopChunk(origin, CHUNK_EXTERNALS, &data);
		for (size_t at = 0; at + EXTERNAL_RECORD_SIZE <= data.size(); at += EXTERNAL_RECORD_SIZE)
			externalKeys[static_cast<int32_t>(GetInt32(&data[at]))] = GetInt32(&data[at + 4]);
	}
	for (const auto &external : externals)
	{
		auto it = externalKeys.find(external.first);
		if (it != externalKeys.end())
			objects[it->second] = external.second;
	}

	ReadObjects();

	chunks.swap(body);
	ResetRoot();
	objectTable.clear();
}

void CStructureSaver::ReadObjects()
{
	// Only objects this file made read their contents here: an external
	// object (a singleton of the running game) must not change while the
	// saver is built, before its caller has judged the file.
	nstl::hash_map<uint32_t, bool> madeHere(10);
	for (size_t at = 0; at + OBJECT_RECORD_SIZE <= objectTable.size(); at += OBJECT_RECORD_SIZE)
	{
		const uint32_t classId = GetInt32(&objectTable[at]);
		const uint32_t key = GetInt32(&objectTable[at + 4]);
		const bool alive = objectTable[at + 8] != 0;
		// A class without a factory: its key stays unresolved and loads as null.
		CObjectBase *obj = NClassRegistry::CreateObjectById(classId);
		if (obj == nullptr)
			continue;
		objects[key] = obj;
		madeHere[key] = true;
		created.push_back(obj);
		// Stored as destroyed: pointers to it load a shell that is not valid.
		if (!alive)
		{
			CObj<CObjectBase> owner(obj);
		}
	}

	ResetRoot();
	const int count = CountChunks(1);
	for (int i = 1; i <= count; ++i)
	{
		if (!StartChunk(1, i))
			continue;
		uint32_t key = 0;
		DataChunk(0, &key, 4, 1);
		auto it = objects.find(key);
		if (key != 0 && it != objects.end() && madeHere.find(key) != madeHere.end() && StartChunk(1, 1))
		{
			// Keep the object while its own Serialize runs, whatever it loads.
			CPtr<CObjectBase> obj = it->second;
			obj->Serialize(*this);
			FinishChunk();
		}
		FinishChunk();
	}
}

// Looks for the index-th chunk with this id from byte from of the frame's
// payload (for index 0 or 1: the first). A header is read only when it fits,
// and a chunk counts only when its payload ends inside the frame; anything
// else ends the search. Returns the position after the chunk, or -1.
int CStructureSaver::SearchChunk(const SFrame &frame, int from, uint8_t id, int wanted, int *payloadStart, int *payloadLength) const
{
	const uint8_t *base = chunks.data() + frame.start;
	const int end = frame.length;
	int seen = 0;
	int pos = from;
	while (end - pos >= 2)
	{
		const uint8_t chunkId = base[pos];
		uint32_t value = base[pos + 1];
		int header = 2;
		if (value & 1)
		{
			if (end - pos < MAX_HEADER)
				return -1;
			value = GetInt32(base + pos + 1);
			header = MAX_HEADER;
		}
		const int64_t length = value >> 1;
		if (length > end - pos - header)
			return -1;
		const int start = pos + header;
		pos = start + static_cast<int>(length);
		if (chunkId == id && ++seen >= wanted)
		{
			*payloadStart = frame.start + start;
			*payloadLength = static_cast<int>(length);
			return pos;
		}
	}
	return -1;
}

bool CStructureSaver::FindChunk(SFrame &frame, uint8_t id, int index, int *payloadStart, int *payloadLength)
{
	// The cache lets a walk over index 1, 2, 3... of one id continue where the
	// last search ended instead of counting from the start each time.
	int from = 0;
	int wanted = index;
	if (frame.lastId == id && index == frame.lastIndex + 1)
	{
		from = frame.lastPos;
		wanted = 1;
	}
	else if (frame.lastId != id && index == 0)
		from = frame.lastPos;
	else
	{
		frame.lastId = NO_CHUNK;
		frame.lastPos = 0;
	}
	int after = SearchChunk(frame, from, id, wanted, payloadStart, payloadLength);
	if (after < 0 && from != 0)
	{
		frame.lastId = NO_CHUNK;
		frame.lastPos = 0;
		after = SearchChunk(frame, 0, id, index, payloadStart, payloadLength);
	}
	if (after < 0)
		return false;
	frame.lastId = id;
	frame.lastPos = after;
	frame.lastIndex = index;
	return true;
}

// ---- The operations of IBinSaver -------------------------------------------

bool CStructureSaver::StartChunk(uint8_t id, int index)
{
	SFrame frame;
	frame.id = id;
	if (!reading)
	{
		// The payload is built after room for the largest header.
		chunks.resize(chunks.size() + MAX_HEADER);
		frame.start = static_cast<int>(chunks.size());
		frames.push_back(frame);
		return true;
	}
	if (!FindChunk(frames.back(), id, index, &frame.start, &frame.length))
		return false;
	frames.push_back(frame);
	return true;
}

void CStructureSaver::FinishChunk()
{
	if (frames.size() <= 1)
		return;
	const SFrame frame = frames.back();
	frames.pop_back();
	if (reading)
		return;
	// Write the real header in front of the payload and move the payload down to it.
	const int length = static_cast<int>(chunks.size()) - frame.start;
	uint8_t *headerAt = chunks.data() + frame.start - MAX_HEADER;
	const int headerSize = PutChunkHeader(headerAt, frame.id, length);
	if (headerSize != MAX_HEADER && length > 0)
		memmove(headerAt + headerSize, chunks.data() + frame.start, static_cast<size_t>(length));
	chunks.resize(static_cast<size_t>(frame.start - MAX_HEADER + headerSize + length));
}

int CStructureSaver::CountChunks(uint8_t id)
{
	SFrame frame = frames.back();
	if (!reading)
		frame.length = static_cast<int>(chunks.size()) - frame.start;
	int count = 0;
	int start = 0;
	int length = 0;
	int pos = 0;
	while ((pos = SearchChunk(frame, pos, id, 1, &start, &length)) >= 0)
		++count;
	return count;
}

void CStructureSaver::DataChunk(uint8_t id, void *data, int size, int index)
{
	if (size < 0)
		return;
	if (!reading)
	{
		AppendChunk(id, data, size);
		return;
	}
	int start = 0;
	int length = 0;
	if (!FindChunk(frames.back(), id, index, &start, &length))
		length = 0;
	// A stored chunk shorter than asked gives its bytes and zeros after them.
	const int copied = length < size ? length : size;
	if (copied > 0)
		memcpy(data, chunks.data() + start, static_cast<size_t>(copied));
	if (size > copied)
		memset(static_cast<uint8_t *>(data) + copied, 0, static_cast<size_t>(size - copied));
}

void CStructureSaver::String(nstl::string &text)
{
	if (!reading)
	{
		AppendBytes(&chunks, text.data(), static_cast<int>(text.size()));
		return;
	}
	const SFrame &frame = frames.back();
	const char *from = reinterpret_cast<const char *>(chunks.data() + frame.start);
	text.assign(from, static_cast<size_t>(frame.length));
}

void CStructureSaver::WString(nstl::wstring &text)
{
	if (!reading)
	{
		// Characters little-endian, two bytes each, without a terminator.
		for (char16_t c : text)
		{
			const uint8_t bytes[2] = {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8)};
			AppendBytes(&chunks, bytes, 2);
		}
		return;
	}
	const SFrame &frame = frames.back();
	const uint8_t *from = chunks.data() + frame.start;
	const int count = frame.length / 2;
	text.clear();
	text.reserve(static_cast<size_t>(count));
	for (int i = 0; i < count; ++i)
		text.push_back(static_cast<char16_t>(from[2 * i] | (from[2 * i + 1] << 8)));
}

void CStructureSaver::StoreObject(CObjectBase *obj)
{
	if (reading)
		return;
	uint32_t key = 0;
	if (obj != nullptr)
	{
		if (knownObjects.find(obj) == knownObjects.end())
			pending.push_back(obj);
		key = GetObjectKey(obj);
	}
	AppendInt32(&chunks, key);
}

CObjectBase *CStructureSaver::LoadObject()
{
	// A pointer chunk shorter than a key is damaged and loads as null.
	const SFrame &frame = frames.back();
	if (frame.length < 4)
		return nullptr;
	const uint32_t key = GetInt32(chunks.data() + frame.start);
	if (key == 0)
		return nullptr;
	auto it = objects.find(key);
	return it != objects.end() ? it->second.GetPtr() : nullptr;
}

void CStructureSaver::GetLoadedObjects(nstl::vector<CPtr<CObjectBase>> *loaded) const
{
	loaded->clear();
	for (const CPtr<CObjectBase> &obj : created)
		loaded->push_back(obj);
}

bool CStructureSaver::ClaimLoadedBuckets(uint32_t buckets)
{
	if (!reading)
		return true;
	if (int64_t(buckets) > bucketAllowance)
		return false;
	bucketAllowance -= int64_t(buckets);
	return true;
}

bool CStructureSaver::CanHoldElements(int64_t count, int bytesEach) const
{
	if (!reading)
		return true;
	return count >= 0 && count * bytesEach <= frames.back().length;
}
