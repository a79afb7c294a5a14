/*
 * Reads model files on demand and caches their loaders by record number. A getter asks a share for
 * the record's loader, refreshes it and returns its value; Recalc fills that value through
 * LoadModelFile, which yields an empty object rather than null on failure. Animation files take
 * another way: fileio's share calls the reader function that InstallModelFileReaders sets. Saves
 * carry only record numbers, and after loading a game the files already in memory can be handed to
 * the new loaders.
 */
#include "anim/model_file_loaders.h"

#include "anim/model_file_reader.h"
#include "fileio/animation_file_share.h"
#include "fileio/bin_saver.h"
#include "fileio/file_requests.h"
#include "misc/class_registry.h"
#include "platform/debug_output.h"

REGISTER_CLASS(0x100A2440, NAnimation::CSkeletonFileLoader)
REGISTER_CLASS(0x70493150, NAnimation::CAIGeometryFileLoader)

namespace NAnimation
{
namespace
{
// Globals, so that they are on the list of shares before any save is written or read.
CModelFileShare<CSkeletonFileLoader> skeletonFileShare(SKELETON_FILE_SHARE_CHUNK_ID);
CModelFileShare<CAIGeometryFileLoader> aiGeometryFileShare(AI_GEOMETRY_FILE_SHARE_CHUNK_ID);

CAnimFile *ReadAnimationFile(int32_t record) { return LoadModelFile("Animations", record); }

// The loader's object, read now when it has none yet.
template <class TLoader> CModelFile *GetLoadedFile(CModelFileShare<TLoader> &share, int32_t record)
{
	// The counted reference keeps the loader alive during the refresh; the returned pointer itself
	// is not counted.
	const CObj<TLoader> loader = share.Get(record);
	loader->Refresh();
	return loader->GetValue();
}
} // namespace

CModelFile *LoadModelFile(const char *folder, int32_t record)
{
	const CObj<NGScene::CFileRequest> request = new NGScene::CFileRequest(folder, record);
	if (!request->Wait() || !request->IsLoaded())
	{
		NPlatform::OutputDebugText(("model file " + request->GetFileName() + ": cannot read the file\n").c_str());
		return new CModelFile();
	}
	// The stream belongs to the request, which the reference above keeps alive until parsing is
	// done.
	CMemoryStream &stream = request->GetStream();
	SFileInfo info;
	nstl::string error;
	if (!ReadModelFile(reinterpret_cast<const uint8_t *>(stream.GetBuffer()), static_cast<size_t>(stream.GetSize()), &info, &error))
	{
		NPlatform::OutputDebugText(("model file " + request->GetFileName() + ": " + error + "\n").c_str());
		return new CModelFile();
	}
	return new CModelFile(info);
}

bool CModelFileLoader::NeedUpdate()
{
	// The stamp starts at -1, so any frame number from 0 up enters the ring. The result is false
	// because a file that was read is never out of date.
	if (GetFrameStamp() > keepAliveStamp)
		KeepAliveInFrameRing(this, &keepAliveStamp);
	return false;
}

void CModelFileLoader::Recalc() { pValue = LoadModelFile(GetFolder(), record); }

int CModelFileLoader::Serialize(IBinSaver &saver)
{
	saver.Add(1, &record);
	return 0;
}

void CSkeletonFileLoader::DestroyContents()
{
	// The reset would put the record back to its default of 0, and the loader would then read the
	// wrong file.
	const int32_t saved = record;
	ResetObjectInPlace(this);
	record = saved;
}

void CAIGeometryFileLoader::DestroyContents()
{
	const int32_t saved = record;
	ResetObjectInPlace(this);
	record = saved;
}

template <class TLoader> void CModelFileShare<TLoader>::Serialize(IBinSaver &saver)
{
	const uint8_t chunkId = static_cast<uint8_t>(this->GetChunkId());
	// Writing, or reading without carry-over, needs no copy of the old table.
	if (!saver.IsReading() || !this->IsCarryOver())
	{
		saver.AddHashMap(chunkId, &this->loaders);
		return;
	}
	// Plain references keep the old loaders' memory while the table is replaced.
	const auto before = this->loaders;
	saver.AddHashMap(chunkId, &this->loaders);
	for (const auto &entry : before)
	{
		TLoader *old = entry.second.GetPtr();
		auto loaded = this->loaders.find(entry.first);
		// Skipped are old loaders whose contents are gone and records that the save does not hold.
		// With 5 and 7 alive and a save of 7 and 9, only 7 passes its file on; 9 reads its own
		// later.
		if (!IsValidObject(old) || loaded == this->loaders.end() || loaded->second.GetPtr() == nullptr)
			continue;
		if (loaded->second.GetPtr() != old)
			*loaded->second = *old;
	}
}
// Serialize is defined only in this source file, so each loader type needs its instantiation here.
template class CModelFileShare<CSkeletonFileLoader>;
template class CModelFileShare<CAIGeometryFileLoader>;

CModelFileShare<CSkeletonFileLoader> &GetSkeletonFileShare() { return skeletonFileShare; }
CModelFileShare<CAIGeometryFileLoader> &GetAIGeometryFileShare() { return aiGeometryFileShare; }

CModelFile *GetSkeletonFile(int32_t record) { return GetLoadedFile(skeletonFileShare, record); }
CModelFile *GetAIGeometryFile(int32_t record) { return GetLoadedFile(aiGeometryFileShare, record); }

CModelFile *GetAnimationFile(int32_t record)
{
	// The reader must be set before the refresh, which may load the file. Unlike the two getters
	// above, this one can return null, when the cached file is of another class.
	InstallModelFileReaders();
	const CObj<CAnimFileLoader> loader = GetAnimFileShare().Get(record);
	loader->Refresh();
	CAnimFile *file = loader->GetValue();
	// A reader installed by someone else (a test's) yields plain marker files.
	return dynamic_cast<CModelFile *>(file);
}

void InstallModelFileReaders() { SetAnimFileReader(&ReadAnimationFile); }
} // namespace NAnimation
