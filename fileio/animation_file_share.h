#pragma once
// The program-wide cache of animation-file loaders, keyed by the file's
// record number and saved with the game under chunk id 104. A loader yields
// the loaded file (CAnimFile); what reads the file is installed by the
// animation library through SetAnimFileReader. Until one is installed every
// loader yields null.
#include <cstdint>

#include "fileio/animation_file_info.h"
#include "fileio/resource_share.h"
#include "fileio/value_nodes.h"

namespace NAnimation
{
constexpr int32_t ANIM_FILE_SHARE_CHUNK_ID = 104;

// Reads the animation file with the given record number; a new object
// without references, or null when the file cannot be read.
using TAnimFileReader = CAnimFile *(*)(int32_t fileRecord);
// Installs the reader (null: files are not read). Loaders that already hold
// a file keep it.
void SetAnimFileReader(TAnimFileReader reader);

// The loader node of one animation file.
class CAnimFileLoader : public CPtrFuncBase<CAnimFile>
{
public:
	// Back to the just-constructed state with the key kept.
	void DestroyContents() override;
	CObjectBase *Clone() const override { return new CAnimFileLoader(*this); }

	CAnimFileLoader() = default;
	explicit CAnimFileLoader(int32_t fileRecord) : fileRecord(fileRecord) {}

	// Keeps the loader in the frame ring while it is used; the file itself
	// never changes once loaded.
	bool NeedUpdate() override;
	// Reads the file through the installed reader.
	void Recalc() override;
	// Only the key (data chunk 1): the file is read again on demand after loading.
	int Serialize(IBinSaver &saver) override;

	int32_t GetFileRecord() const { return fileRecord; }

private:
	int keepAliveStamp = -1; // frame after which the ring reference is renewed
	int32_t fileRecord = 0;
};

class CAnimFileShare : public CBasicShare<int32_t, CAnimFileLoader>
{
public:
	CAnimFileShare() : CBasicShare(ANIM_FILE_SHARE_CHUNK_ID, true) {}

	// The table as a hash map of keys and loaders. On loading, loaders that
	// were alive before and whose keys the save holds too pass their state
	// (the file already read) to the loaded loaders.
	void Serialize(IBinSaver &saver) override;

protected:
	CAnimFileLoader *Create(const int32_t &fileRecord) override { return new CAnimFileLoader(fileRecord); }
};

// The one share, built before the program's entry.
CAnimFileShare &GetAnimFileShare();
} // namespace NAnimation
