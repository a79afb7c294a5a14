#include "sound/sample_loaders.h"

#include <vector>

#include "console/console_stream.h"
#include "misc/class_registry.h"
#include "sound/fm_layer.h"

REGISTER_CLASS(0x03081140, NSound::CFileSample3D)
REGISTER_CLASS(0x03081141, NSound::CFileSample2D)

namespace NSound
{
const char SOUNDS_FOLDER[] = "Sounds";

namespace
{
// Globals, so that both are on the list of saved shares before any save.
TSample2DShare sample2DShare(SAMPLE_2D_SHARE_CHUNK);
TSample3DShare sample3DShare(SAMPLE_3D_SHARE_CHUNK);

NDb::SSound *FindSound(int32_t record)
{
	return NDb::Get<NDb::SSound>(record);
}

NFMSound::SSampleParams ParamsOf(const NDb::SSound &record)
{
	NFMSound::SSampleParams params;
	params.loop = record.Looped;
	params.loopEnd = record.LoopEnd;
	params.loopStart = record.LoopStart;
	return params;
}

// What stays when nothing could be built: a red line naming the record and
// an empty sample that counts as built.
void KeepEmptySample(CObj<NFMSound::CSample> *value, const char *message, int32_t record)
{
	if (IsValid(*value))
		return;
	GetConsoleOut() << EConsoleColor::Red << message << static_cast<int>(record) << CConsoleStream::EndLine;
	*value = new NFMSound::CSample();
}
} // namespace

TSample2DShare &GetSample2DShare() { return sample2DShare; }
TSample3DShare &GetSample3DShare() { return sample3DShare; }

NGScene::CFileRequest *CFileSample2D::CreateRequest() { return NGScene::CreateFileRequest(SOUNDS_FOLDER, key); }

void CFileSample2D::CreateFromRequest(NGScene::CFileRequest *request)
{
	const NDb::SSound *record = FindSound(key);
	if (record == nullptr)
		return;
	CMemoryStream &stream = request->GetStream();
	if (stream.GetSize() > 0)
	{
		// The 2D sample is loaded from a copy of the bytes.
		const std::vector<char> bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
		pValue = NFMSound::LoadSample2D(bytes.data(), static_cast<int>(bytes.size()), ParamsOf(*record));
	}
	KeepEmptySample(&pValue, "Can't load 2D sound! ID = ", key);
}

NGScene::CFileRequest *CFileSample3D::CreateRequest()
{
	if (FindSound(key) == nullptr)
		return nullptr;
	return NGScene::CreateFileRequest(SOUNDS_FOLDER, key);
}

void CFileSample3D::CreateFromRequest(NGScene::CFileRequest *request)
{
	const NDb::SSound *record = FindSound(key);
	if (record == nullptr)
		return;
	CMemoryStream &stream = request->GetStream();
	if (stream.GetSize() > 0)
		pValue = NFMSound::LoadSample3D(stream.GetBuffer(), stream.GetSize(), ParamsOf(*record), record->MinDistance,
			record->MaxDistance, record->Priority);
	KeepEmptySample(&pValue, "Can't load 3D sound! ID = ", key);
}

int32_t GetSoundLength(const NDb::SSound *record)
{
	if (record == nullptr || !NFMSound::IsRunning() || !IsFileAvailable(SOUNDS_FOLDER, record->GetRecordNumber()))
		return 0;
	const CObj<CFileSample2D> loader = sample2DShare.Get(record->GetRecordNumber());
	loader->Refresh();
	// One recalculation at most: a file read just now gives its sample next time.
	return NFMSound::GetSampleLengthMs(loader->GetValue());
}
} // namespace NSound
