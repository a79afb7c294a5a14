#include "fileio/animation_file_share.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"

REGISTER_CLASS(0x70683130, NAnimation::CAnimFileLoader)

namespace NAnimation
{
namespace
{
TAnimFileReader animFileReader = nullptr;
// A global, so that it is on the list of shares before any save is written or read.
CAnimFileShare animFileShare;
} // namespace

void SetAnimFileReader(TAnimFileReader reader) { animFileReader = reader; }

CAnimFileShare &GetAnimFileShare() { return animFileShare; }

void CAnimFileLoader::DestroyContents()
{
	const int32_t record = fileRecord;
	ResetObjectInPlace(this);
	fileRecord = record;
}

bool CAnimFileLoader::NeedUpdate()
{
	if (GetFrameStamp() > keepAliveStamp)
		KeepAliveInFrameRing(this, &keepAliveStamp);
	return false;
}

void CAnimFileLoader::Recalc() { pValue = animFileReader != nullptr ? animFileReader(fileRecord) : nullptr; }

int CAnimFileLoader::Serialize(IBinSaver &saver)
{
	saver.Add(1, &fileRecord);
	return 0;
}

void CAnimFileShare::Serialize(IBinSaver &saver)
{
	const uint8_t chunkId = static_cast<uint8_t>(GetChunkId());
	if (!saver.IsReading() || !IsCarryOver())
	{
		saver.AddHashMap(chunkId, &loaders);
		return;
	}
	// Plain references keep the old loaders' memory while the table is replaced.
	const nstl::hash_map<int32_t, CPtr<CAnimFileLoader>> before = loaders;
	saver.AddHashMap(chunkId, &loaders);
	for (const auto &entry : before)
	{
		CAnimFileLoader *old = entry.second.GetPtr();
		auto loaded = loaders.find(entry.first);
		if (!IsValidObject(old) || loaded == loaders.end() || loaded->second.GetPtr() == nullptr)
			continue;
		if (loaded->second.GetPtr() != old)
			*loaded->second = *old;
	}
}
} // namespace NAnimation
