#pragma once
// The loaders of sound samples: one lazy loader per sound record in each of
// two shares (a 2D and a 3D sample of the same record are independent),
// reading the file "bin\Sounds\<record number>" and building the sample from
// the record's loop and distance settings. A file that is empty or does not
// decode gives an empty sample (and a red console line), so its sounds end
// at once instead of asking again.
#include <cstdint>

#include "scene/resource_loaders.h"
#include "sound/fm_sample.h"
#include "sound/sound_records.h"

namespace NSound
{
// The data folder of sound files.
extern const char SOUNDS_FOLDER[]; // "Sounds"

constexpr int32_t SAMPLE_2D_SHARE_CHUNK = 127;
constexpr int32_t SAMPLE_3D_SHARE_CHUNK = 128;

class CFileSample2D : public NGScene::CLazyResourceLoader<int32_t, NFMSound::CSample>
{
	RESOURCE_LOADER_METHODS(CFileSample2D);

protected:
	NGScene::CFileRequest *CreateRequest() override;
	void CreateFromRequest(NGScene::CFileRequest *request) override;
};

class CFileSample3D : public NGScene::CLazyResourceLoader<int32_t, NFMSound::CSample>
{
	RESOURCE_LOADER_METHODS(CFileSample3D);

protected:
	// None when the record does not exist.
	NGScene::CFileRequest *CreateRequest() override;
	void CreateFromRequest(NGScene::CFileRequest *request) override;
};

using TSample2DShare = NGScene::CResourceShare<int32_t, CFileSample2D>;
using TSample3DShare = NGScene::CResourceShare<int32_t, CFileSample3D>;
TSample2DShare &GetSample2DShare();
TSample3DShare &GetSample3DShare();

// Milliseconds of the record's sample: 0 while the layer is stopped, when the
// file is not in the data storage, and while the file is still being read.
int32_t GetSoundLength(const NDb::SSound *record);
} // namespace NSound
