#pragma once
// A writing saver that notes which chunk ids a Serialize writes, in order: at
// its own level, and inside its base part (the first chunk 1 it opens).
#include <vector>

#include "fileio/bin_saver.h"

namespace NDbTest
{
class CChunkOrderRecorder : public IBinSaver
{
	OBJECT_NOCOPY_METHODS(CChunkOrderRecorder);

public:
	std::vector<int> top;
	std::vector<int> base;

	bool StartChunk(uint8_t id, int) override
	{
		Note(id);
		if (depth == 0 && id == 1 && !baseSeen)
			inBase = baseSeen = true;
		++depth;
		return true;
	}
	void FinishChunk() override
	{
		if (--depth == 0)
			inBase = false;
	}
	int CountChunks(uint8_t) override { return 0; }
	void DataChunk(uint8_t id, void *, int, int) override { Note(id); }
	void WString(nstl::wstring &) override {}
	void String(nstl::string &) override {}
	void StoreObject(CObjectBase *) override {}
	CObjectBase *LoadObject() override { return nullptr; }
	bool IsReading() const override { return false; }
	int GetVersion() const override { return 4; }

private:
	int depth = 0;
	bool inBase = false;
	bool baseSeen = false;

	void Note(uint8_t id)
	{
		if (depth == 0)
			top.push_back(id);
		else if (depth == 1 && inBase)
			base.push_back(id);
	}
};
} // namespace NDbTest
