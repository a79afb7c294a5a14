#pragma once
// The movie window: plays the movies of a play list one after the other and
// draws the current picture stretched over the window, or fitted into it
// with black bars when the record keeps the aspect. Items of the list may be
// skippable, may end the whole list when skipped, and may be slide shows
// (stepped movies whose picture changes only through GotoFrame). The list
// advances only while the window is drawn and not paused.
//
// A play list is an XML file of the data folder:
//   <Base><Movies><Item><FileName>Movies\Intro</FileName>
//   <CanSkipMovie>1</CanSkipMovie><CanSkipSequence>0</CanSkipSequence>
//   <SlideShowMode>0</SlideShowMode></Item>...</Movies></Base>
// FileName is a data-relative name without the extension ".bik". Names that
// would leave the data folder (absolute, or with a ".." part) are refused.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "scene2d/video_player.h"
#include "ui/container_records.h"
#include "ui/window.h"
#include "widgets/player_interface.h"

namespace NWidgets
{
class CWindowPlayer : public NUI::CWindow, public IPlayer
{
	OBJECT_BASIC_METHODS(CWindowPlayer);

public:
	static constexpr uint32_t CLASS_ID = 0x170A7B82;

	struct SItem
	{
		nstl::string szFileName; // data-relative, with the movie's extension; resolved when opened
		uint8_t bCanSkipMovie = 0;
		uint8_t bCanSkipSequence = 0;
		uint8_t bSlideShowMode = 0;

		int Serialize(IBinSaver &saver);
	};

	// ---- IPlayer -------------------------------------------------------------------
	void Play(const nstl::string &playList) override;
	void Start() override;
	bool Stop() override;
	bool Pause(bool pause) override;
	bool HasMovie() const override { return pMovie.GetPtr() != nullptr; }
	bool IsPaused() const override { return bPaused; }
	void SkipMovie() override;
	void SkipSequence() override;
	int32_t GetFrame() const override;
	void GotoFrame(int32_t frame) override;
	int32_t GetFrameCount() const override;

	// ---- The window ------------------------------------------------------------------
	void InitByDesc(const NDb::SUIDesc *record) override;
	void Draw(NUI::IUIVisitor *visitor) override;
	NDb::SWindow *GetInstanceDesc() const override { return pInstance.GetPtr(); }

	const nstl::vector<SItem> &GetItems() const { return items; }
	int32_t GetCurrentItem() const { return nCurrentItem; }
	NGScene::IVideoPlayer *GetMovie() const { return pMovie.GetPtr(); }
	// The open flags of the current item's movie.
	uint32_t OpenFlags() const;

	int Serialize(IBinSaver &saver) override;

private:
	bool HasCurrentItem() const { return nCurrentItem >= 0 && nCurrentItem < int32_t(items.size()); }
	void Advance();
	void DropMovie();
	void CheckLoadedItems();
	bool ReadPlayList(const nstl::string &playList);

	nstl::vector<SItem> items;
	int32_t nCurrentItem = 0;
	bool bPaused = false;
	CObj<NGScene::IVideoPlayer> pMovie;
	int32_t nFrameCounter = 0; // set to 0 whenever the movie is replaced or dropped
	CObj<NDb::SWindowPlayer> pInstance;
	NDb::CRecordRef<NDb::SWindowPlayerShared> pShared;
};
} // namespace NWidgets
