#pragma once
// The loaders of model files and their program-wide caches, by record
// number: skeleton files (folder "Skeletons", saved as chunk 119), the
// collision shapes of the AI map (folder "AIGeometries", chunk 116), and the
// animation files, which fileio's animation share (chunk 104) loads through
// the reader installed here. A loader reads its file once, at its first
// recalculation, and never again while its object lives; a missing or
// refused file gives an object without contents (a line on the debugger
// output says why).
#include <cstdint>

#include "anim/model_file_object.h"
#include "fileio/resource_share.h"
#include "fileio/value_nodes.h"

namespace NAnimation
{
constexpr int32_t SKELETON_FILE_SHARE_CHUNK_ID = 119;
constexpr int32_t AI_GEOMETRY_FILE_SHARE_CHUNK_ID = 116;

// Reads "bin\<folder>\<record>" of the data storage now; a new object (no
// reference taken) that has no contents when the file cannot be read.
CModelFile *LoadModelFile(const char *folder, int32_t record);

// A loader node of one model file.
class CModelFileLoader : public CPtrFuncBase<CModelFile>
{
public:
	CModelFileLoader() = default;
	explicit CModelFileLoader(int32_t _record) : record(_record) {}

	// Keeps the loader in the frame ring while it is used; the file itself
	// never changes once read.
	bool NeedUpdate() override;
	// Reads the file at once.
	void Recalc() override;
	// Only the record number (data chunk 1): the file is read again on demand after loading.
	int Serialize(IBinSaver &saver) override;

	int32_t GetRecord() const { return record; }

protected:
	virtual const char *GetFolder() const = 0;

	int keepAliveStamp = -1;
	int32_t record = 0;
};

class CSkeletonFileLoader : public CModelFileLoader
{
public:
	using CModelFileLoader::CModelFileLoader;
	// Back to the just-constructed state with the record kept.
	void DestroyContents() override;
	CObjectBase *Clone() const override { return new CSkeletonFileLoader(*this); }

protected:
	const char *GetFolder() const override { return "Skeletons"; }
};

class CAIGeometryFileLoader : public CModelFileLoader
{
public:
	using CModelFileLoader::CModelFileLoader;
	// Back to the just-constructed state with the record kept.
	void DestroyContents() override;
	CObjectBase *Clone() const override { return new CAIGeometryFileLoader(*this); }

protected:
	const char *GetFolder() const override { return "AIGeometries"; }
};

// A share of one kind of model-file loader. On loading a game, loaders that
// were alive before and whose records the save holds too pass their files
// to the loaded loaders.
template <class TLoader> class CModelFileShare : public CBasicShare<int32_t, TLoader>
{
public:
	explicit CModelFileShare(int32_t chunkId) : CBasicShare<int32_t, TLoader>(chunkId, true) {}
	void Serialize(IBinSaver &saver) override;

protected:
	TLoader *Create(const int32_t &record) override { return new TLoader(record); }
};

CModelFileShare<CSkeletonFileLoader> &GetSkeletonFileShare();
CModelFileShare<CAIGeometryFileLoader> &GetAIGeometryFileShare();

// The loaded file of the skeleton record (never null; without contents when
// the file is missing). The cache's loader holds it; callers that keep it
// longer take their own reference.
CModelFile *GetSkeletonFile(int32_t record);
// The same for the collision shapes of the AI map.
CModelFile *GetAIGeometryFile(int32_t record);
// The loaded animation file of the record through fileio's animation share;
// installs the reader on first use.
CModelFile *GetAnimationFile(int32_t record);

// Makes fileio's animation share read our model files (the program calls it
// at start-up; GetAnimationFile does it too).
void InstallModelFileReaders();
} // namespace NAnimation
