#pragma once
// The chunked serializer of saved games, replays, network messages and
// resource files. Nested chunk calls build a tree of numbered chunks in
// memory; every object reached through a pointer goes once into an object
// section under its class id. A writing saver writes its whole file when it
// is destroyed; a reading saver reads the whole file when it is constructed.
//
// File: a sequence of top-level chunks (id byte, length, payload):
//   4 version (int32), 1 body, 0 object table (9-byte records: class id,
//   object key, alive byte), 2 object data, 3 "A3\0" when 1, 0 and 2 are
//   compressed, 5 external objects (external id, object key pairs).
// A length L takes one byte holding 2L when L <= 127, otherwise four bytes
// holding 2L + 1. Object keys are 32-bit counters in the order objects are
// first met (external objects first), 0 standing for null.
//
// Damaged input never reads outside its data: every search stays inside its
// chunk, missing or cut-off data reads as zeros, empty text and null
// pointers, and a compressed chunk that does not decode reads as empty (with
// a line on the debugger output). An object whose class has no id is not
// written; "NotRegistered.txt" in the current folder then holds its
// demangled type name ("NWorld::CHero").
#include <cstdint>

#include "fileio/bin_saver.h"
#include "misc/nstl/hash_map.h"
#include "misc/nstl/pair.h"
#include "misc/nstl/vector.h"

class CDataStream;

enum EStructureSaverMode
{
	SAVER_READ = 1,
	SAVER_WRITE = 2,
	SAVER_WRITE_COMPRESSED = 3,
	// Reading data that must not grow beyond its own bytes (a datagram): a
	// compressed file reads as empty.
	SAVER_READ_UNCOMPRESSED = 4,
};

// (external id, object): objects that exist on both sides, such as the
// singletons, stored by id instead of by contents.
using TExternalObjects = nstl::vector<nstl::pair<int32_t, CObjectBase *>>;

class CStructureSaver : public IBinSaver
{
	OBJECT_NOCOPY_METHODS(CStructureSaver);

public:
	// An idle saver bound to no stream.
	CStructureSaver() = default;
	CStructureSaver(CDataStream *stream, int mode, const TExternalObjects &externals);
	~CStructureSaver() override;

	bool StartChunk(uint8_t id, int index) override;
	void FinishChunk() override;
	int CountChunks(uint8_t id) override;
	void DataChunk(uint8_t id, void *data, int size, int index) override;
	void WString(nstl::wstring &text) override;
	void String(nstl::string &text) override;
	void StoreObject(CObjectBase *obj) override;
	CObjectBase *LoadObject() override;
	bool IsReading() const override { return reading; }
	int GetVersion() const override { return version; }
	bool CanHoldElements(int64_t count, int bytesEach) const override;
	// The hash maps of one reading share an allowance of buckets by the
	// file's bytes: LOADED_BUCKETS_PER_BYTE for every byte of its chunks (once
	// unpacked), and never less than MIN_BUCKET_ALLOWANCE.
	bool ClaimLoadedBuckets(uint32_t buckets) override;
	static constexpr int64_t LOADED_BUCKETS_PER_BYTE = 2;
	static constexpr int64_t MIN_BUCKET_ALLOWANCE = 1 << 16;

	// The format version this program writes.
	static constexpr int CURRENT_VERSION = 4;

	// Reading: every object the file's object table made, externals aside.
	// Damaged keys can tie loaded objects into reference cycles that counted
	// pointers never free; a caller that must not keep them (a tool reading
	// untrusted files over and over) takes them here while the saver lives and
	// destroys the contents of those still valid once its own roots are gone.
	void GetLoadedObjects(nstl::vector<CPtr<CObjectBase>> *loaded) const;

private:
	// One open chunk. Writing: the payload runs from start to the end of the
	// chunk buffer. Reading: it runs from start for length bytes, and the
	// search cache remembers the last chunk found in it.
	struct SFrame
	{
		uint8_t id = 0;
		int start = 0;
		int length = 0;
		uint8_t lastId = NO_CHUNK;
		int lastPos = 0;
		int lastIndex = 0;
	};
	static constexpr uint8_t NO_CHUNK = 255;

	// Writing.
	void Write();
	void WriteObjects();
	void WriteTopChunk(uint8_t id, const nstl::vector<uint8_t> &data, bool compressed);
	void AppendChunk(uint8_t id, const void *payload, int size);
	uint32_t GetObjectKey(CObjectBase *obj);

	// Reading.
	void Read(const TExternalObjects &externals);
	void ReadObjects();
	bool ReadTopChunk(int origin, uint8_t id, nstl::vector<uint8_t> *payload);
	void ReadPackedChunk(int origin, uint8_t id, nstl::vector<uint8_t> *payload);
	bool FindChunk(SFrame &frame, uint8_t id, int index, int *payloadStart, int *payloadLength);
	int SearchChunk(const SFrame &frame, int from, uint8_t id, int wanted, int *payloadStart, int *payloadLength) const;
	void ResetRoot();

	CDataStream *stream = nullptr;
	bool reading = false;
	bool compress = false;
	bool uncompressedOnly = false;
	int version = CURRENT_VERSION;
	// The chunk tree being built or read, and the object table.
	nstl::vector<uint8_t> chunks;
	nstl::vector<uint8_t> objectTable;
	nstl::vector<SFrame> frames;
	// Reading: object key -> object (plain references keep the loaded objects until the saver goes).
	nstl::hash_map<uint32_t, CPtr<CObjectBase>> objects{10};
	// Reading: the objects the object table made, in table order.
	nstl::vector<CPtr<CObjectBase>> created;
	// Writing: object -> key, for every object met (queued or external).
	nstl::hash_map<CObjectBase *, uint32_t> knownObjects{10};
	// External id -> object key.
	nstl::hash_map<int32_t, uint32_t> externalKeys{10};
	// Writing: objects in the order met, written first in first out from pendingFront.
	nstl::vector<CPtr<CObjectBase>> pending;
	size_t pendingFront = 0;
	uint32_t nextKey = 1;
	// Reading: the buckets the loaded hash maps may still take.
	int64_t bucketAllowance = 0;
};

// mode: SAVER_READ, SAVER_READ_UNCOMPRESSED, SAVER_WRITE or SAVER_WRITE_COMPRESSED. The new saver
// has no references yet; null when there is no stream.
IBinSaver *CreateStructureSaver(CDataStream *stream, int mode);
IBinSaver *NewStructureSaver(CDataStream *stream, int mode, const TExternalObjects &externals);
