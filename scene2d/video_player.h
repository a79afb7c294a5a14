#pragma once
// The movie player: a texture node whose texture receives the pictures of a
// movie. The window that shows the movie refreshes the node every frame; the
// node decodes the frames that are due and copies the current picture into
// the top-left (width x height) texels of its texture, which the window then
// draws like any other. Movies are silent.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "gfx/texture.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "misc/vectors.h"

namespace NMovie
{
struct SMovie;
}

namespace NGScene
{
// Open flags of a movie.
enum EVideoOpenFlags : uint32_t
{
	VIDEO_COPY_ALL = 1,  // copy the whole picture every time
	VIDEO_LOOP = 2,      // never finish: after the last frame the first follows
	VIDEO_IN_MEMORY = 4, // read the whole file first and play it from memory
	VIDEO_SOUND = 8,     // with sound: movies here have none, so it changes nothing
	VIDEO_STEPPED = 16,  // pictures change only through GotoFrame (slide shows)
};

// What the movie window asks of a movie. The node's value is the texture.
class IVideoPlayer : public CPtrFuncBase<NGfx::CTexture>
{
public:
	// Whether it worked tells IsPlaying.
	virtual void Open() = 0;
	virtual bool Close() = 0;
	// False when no movie is open, else whether it is now paused.
	virtual bool Pause(bool pause) = 0;
	// A movie is open and has not finished.
	virtual bool IsPlaying() const = 0;
	// The current frame (from 1) while playing, else -1.
	virtual int32_t GetFrame() const = 0;
	virtual void GotoFrame(int32_t frame) = 0;
	// In milliseconds; 0 when closed.
	virtual int32_t GetLength() const = 0;
	virtual int32_t GetFrameCount() const = 0;
	// The picture's width and height; (0, 0) when closed.
	virtual CTPoint<int32_t> GetSize() const = 0;
};

class CBinkVideoPlayer : public IVideoPlayer
{
	// Cloning copies only the node base (the value-node base's own clone):
	// a movie handle is never shared.
	OBJECT_NOCOPY_METHODS(CBinkVideoPlayer);

public:
	static constexpr uint32_t CLASS_ID = 0xB3320170;

	CBinkVideoPlayer() = default;
	CBinkVideoPlayer(const nstl::string &fileName, uint32_t openFlags) : szFileName(fileName), nOpenFlags(openFlags) {}
	~CBinkVideoPlayer() override;

	void Open() override;
	bool Close() override;
	bool Pause(bool pause) override;
	bool IsPlaying() const override { return pMovie != nullptr && !bFinished; }
	int32_t GetFrame() const override;
	void GotoFrame(int32_t frame) override;
	int32_t GetLength() const override;
	int32_t GetFrameCount() const override;
	CTPoint<int32_t> GetSize() const override;

	// The next frame is due.
	bool NeedUpdate() override;
	// Decodes what is due and copies the picture into the texture.
	void Recalc() override;

	uint32_t GetCopyFlags() const { return nCopyFlags; }
	uint32_t GetOpenFlags() const { return nOpenFlags; }
	const nstl::string &GetFileName() const { return szFileName; }
	bool IsFinished() const { return bFinished != 0; }

	int Serialize(IBinSaver &saver) override;

private:
	bool ReadFileBytes();
	void MakeTexture();

	NMovie::SMovie *pMovie = nullptr;
	uint8_t bPictureDirty = 0;
	uint8_t bFinished = 0;
	uint32_t nCopyFlags = 0;
	nstl::string szFileName;
	uint32_t nOpenFlags = 0;
	nstl::vector<uint8_t> fileBytes;
};

// A new closed player.
CObj<IVideoPlayer> CreateVideoPlayer(const nstl::string &fileName, uint32_t openFlags);
} // namespace NGScene
