#include "scene2d/video_player.h"

#include "console/console_stream.h"
#include "fileio/bin_saver.h"
#include "fileio/data_storage.h"
#include "gfx/gfx_device.h"
#include "gfx/texture_lock.h"
#include "misc/class_registry.h"
#include "platform/clock.h"
#include "platform/movie/movie.h"

REGISTER_CLASS(NGScene::CBinkVideoPlayer::CLASS_ID, NGScene::CBinkVideoPlayer)

namespace NGScene
{
namespace
{
int32_t PowerOfTwoAtLeast(uint32_t value)
{
	int32_t power = 1;
	while (uint32_t(power) < value)
		power <<= 1;
	return power;
}

// Going to a frame of a stepped movie waits for it; the movie layer makes a
// jump due at once, and the bound keeps a layer that does not from hanging us.
constexpr int MAX_GOTO_WAITS = 1000;
} // namespace

CBinkVideoPlayer::~CBinkVideoPlayer() { NMovie::CloseMovie(pMovie); }

bool CBinkVideoPlayer::ReadFileBytes()
{
	fileBytes.clear();
	CPtr<IDataStream> stream = NFile::OpenRead(szFileName.c_str(), 0);
	if (!stream)
		return false;
	const int size = stream->GetSize();
	if (size <= 0)
		return false;
	fileBytes.resize(size_t(size));
	if (stream->Read(fileBytes.data(), size) != size)
	{
		fileBytes.clear();
		return false;
	}
	return true;
}

void CBinkVideoPlayer::Open()
{
	Close();
	bFinished = 0;
	bPictureDirty = 0;
	// With VIDEO_SOUND the original asked the sound service for an output:
	// movies here are silent, so there is nothing to hand over.
	if (nOpenFlags & VIDEO_IN_MEMORY)
	{
		if (!ReadFileBytes())
		{
			GetConsoleOut() << "cannot read the movie " << szFileName.c_str() << CConsoleStream::EndLine;
			return;
		}
		pMovie = NMovie::OpenMovieFromMemory(fileBytes.data(), fileBytes.size());
	}
	else
		pMovie = NMovie::OpenMovie(szFileName.c_str());
	if (!pMovie)
	{
		GetConsoleOut() << "cannot play the movie " << szFileName.c_str() << ": " << NMovie::GetOpenError() << CConsoleStream::EndLine;
		return;
	}
	if ((pMovie->nWidth % 16) != 0 || (pMovie->nHeight % 16) != 0 || (nOpenFlags & VIDEO_COPY_ALL))
		nCopyFlags |= NMovie::COPY_ALL;
}

bool CBinkVideoPlayer::Close()
{
	NMovie::CloseMovie(pMovie);
	pMovie = nullptr;
	fileBytes.clear();
	return true;
}

bool CBinkVideoPlayer::Pause(bool pause)
{
	if (!pMovie)
		return false;
	return NMovie::PauseMovie(pMovie, pause ? 1 : 0) != 0;
}

int32_t CBinkVideoPlayer::GetFrame() const { return IsPlaying() ? int32_t(pMovie->nFrameNum) : -1; }

void CBinkVideoPlayer::GotoFrame(int32_t frame)
{
	if (!IsPlaying())
		return;
	NMovie::GotoFrame(pMovie, frame < 1 ? 1u : uint32_t(frame));
	IncrementVersion();
	bPictureDirty = 1;
	if (nOpenFlags & VIDEO_STEPPED)
		for (int i = 0; i < MAX_GOTO_WAITS && NMovie::WaitMovie(pMovie) != 0; ++i)
			NPlatform::SleepMs(0);
}

int32_t CBinkVideoPlayer::GetLength() const
{
	if (!pMovie || pMovie->nFrameRate == 0)
		return 0;
	// 128 bits: frame count, 1000 and the rate's divisor may together pass 64.
	const unsigned __int128 length = (unsigned __int128)pMovie->nFrames * 1000u * pMovie->nFrameRateDiv / pMovie->nFrameRate;
	return length > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(length);
}

int32_t CBinkVideoPlayer::GetFrameCount() const { return pMovie ? int32_t(pMovie->nFrames) : 0; }

CTPoint<int32_t> CBinkVideoPlayer::GetSize() const
{
	return pMovie ? CTPoint<int32_t>(int32_t(pMovie->nWidth), int32_t(pMovie->nHeight)) : CTPoint<int32_t>();
}

bool CBinkVideoPlayer::NeedUpdate() { return pMovie && NMovie::WaitMovie(pMovie) == 0; }

void CBinkVideoPlayer::MakeTexture()
{
	const int32_t format = NGfx::IsTexture16BitAllowed() ? NGfx::TFK_A1R5G5B5 : NGfx::TFK_A8R8G8B8;
	pValue = NGfx::MakeTexture(PowerOfTwoAtLeast(pMovie->nWidth), PowerOfTwoAtLeast(pMovie->nHeight), 1, format,
		NGfx::TEXTURE_DYNAMIC, 1);
}

void CBinkVideoPlayer::Recalc()
{
	if (!pMovie)
		return;
	if (!IsValid(pValue))
		MakeTexture();
	if (!IsValid(pValue))
		return;
	bool decoded = false;
	if (!(nOpenFlags & VIDEO_STEPPED))
	{
		// Bounded by one pass over the movie: the movie layer's clock never
		// lets more frames be due at once, and a looping movie cannot spin here.
		for (uint32_t i = 0; i <= pMovie->nFrames && !bFinished; ++i)
		{
			if (NMovie::WaitMovie(pMovie) != 0)
				break;
			NMovie::DoFrame(pMovie);
			NMovie::NextFrame(pMovie);
			decoded = true;
			if (!(nOpenFlags & VIDEO_LOOP) && pMovie->nFrameNum == pMovie->nFrames)
				bFinished = 1;
		}
	}
	if (bPictureDirty && !decoded)
		NMovie::DoFrame(pMovie);
	// The copy follows the texture's own format: the device may have given
	// another than was asked for.
	const int32_t kind = pValue->GetFormat();
	if (kind == NGfx::TFK_A1R5G5B5 || kind == NGfx::TFK_A8R8G8B8)
	{
		NGfx::CTextureLock lock(pValue.GetPtr(), 0, NGfx::LOCK_WRITE);
		if (lock.GetData() != nullptr)
			NMovie::CopyMovieToBuffer(pMovie, lock.GetData(), uint32_t(lock.GetPitch()), uint32_t(lock.GetHeight()), 0, 0,
				nCopyFlags | (kind == NGfx::TFK_A1R5G5B5 ? NMovie::COPY_16BIT_1555 : NMovie::COPY_32BIT_XRGB));
	}
	bPictureDirty = 0;
}

int CBinkVideoPlayer::Serialize(IBinSaver &saver)
{
	saver.Add(2, &bPictureDirty);
	saver.Add(3, &bFinished);
	saver.Add(4, &nCopyFlags);
	saver.Add(5, &nOpenFlags);
	saver.Add(6, &szFileName);
	if (saver.StartChunk(7, 1))
	{
		int32_t count = int32_t(fileBytes.size());
		saver.Add(1, &count);
		// A damaged save may claim any count: more than a movie may have is none.
		if (saver.IsReading())
			fileBytes.resize(count > 0 && uint64_t(count) <= NMovie::MAX_MOVIE_BYTES ? size_t(count) : 0);
		count = int32_t(fileBytes.size());
		if (count > 0)
			saver.DataChunk(2, fileBytes.data(), count, 1);
		saver.FinishChunk();
	}
	// The movie itself is not saved: a player read back is closed.
	return 0;
}

CObj<IVideoPlayer> CreateVideoPlayer(const nstl::string &fileName, uint32_t openFlags)
{
	return CObj<IVideoPlayer>(new CBinkVideoPlayer(fileName, openFlags));
}
} // namespace NGScene
