/*
 * Plays a list of movies inside a window, one item at a time. ReadPlayList fills items, and
 * nCurrentItem points at the one to play; an index equal to the list's size means the list is
 * over. Draw drives playback: each visible draw calls Advance, which leaves a running movie alone,
 * replaces a finished one by the next item's and opens it. The skip methods move the index
 * themselves, and HasCurrentItem guards each use of it. After loading, CheckLoadedItems filters
 * the items and rebuilds the movie from its name.
 */
#include "widgets/window_player.h"

#include <algorithm>

#include "console/console_stream.h"
#include "fileio/bin_saver.h"
#include "fileio/data_storage.h"
#include "fileio/file_paths.h"
#include "fileio/xml_saver.h"
#include "scene2d/rect_list.h"
#include "ui/virtual_screen.h"

namespace NWidgets
{
namespace
{
constexpr uint32_t OPEN_ORDINARY = NGScene::VIDEO_COPY_ALL | NGScene::VIDEO_SOUND;
constexpr uint32_t OPEN_SLIDE_SHOW = NGScene::VIDEO_COPY_ALL | NGScene::VIDEO_STEPPED;
constexpr int32_t DRAW_MODE = 3;

bool ReadItem(IXmlSaver *reader, CWindowPlayer::SItem *item)
{
	if (reader->StartChunk("FileName", 0))
	{
		reader->String(&item->szFileName);
		reader->FinishChunk();
	}
	struct SFlag
	{
		const char *name;
		uint8_t *value;
	};
	const SFlag flags[] = {{"CanSkipMovie", &item->bCanSkipMovie}, {"CanSkipSequence", &item->bCanSkipSequence},
		{"SlideShowMode", &item->bSlideShowMode}};
	for (const SFlag &flag : flags)
	{
		// Starts at 0 for each flag, so a missing entry cannot take over the previous flag's
		// value. Any nonzero number is stored as 1.
		int32_t value = 0;
		reader->DataInt(flag.name, &value);
		*flag.value = value != 0 ? 1 : 0;
	}
	return true;
}
} // namespace

int CWindowPlayer::SItem::Serialize(IBinSaver &saver)
{
	saver.Add(1, &szFileName);
	saver.Add(2, &bCanSkipMovie);
	saver.Add(3, &bCanSkipSequence);
	saver.Add(4, &bSlideShowMode);
	return 0;
}

void CWindowPlayer::InitByDesc(const NDb::SUIDesc *record)
{
	const NDb::SWindowPlayer *desc = dynamic_cast<const NDb::SWindowPlayer *>(record);
	pInstance = desc ? dynamic_cast<NDb::SWindowPlayer *>(desc->Clone()) : nullptr;
	InitWindowByDesc(desc);
	pShared = desc ? dynamic_cast<NDb::SWindowPlayerShared *>(desc->shared.GetPtr()) : nullptr;
	nCurrentItem = 0;
	// Play does not touch the pause flag, so it is cleared here; otherwise Advance would not open
	// the first movie.
	bPaused = false;
	if (pInstance && !pInstance->szPlayList.empty())
		Play(pInstance->szPlayList);
}

// Returns false and leaves the old items untouched when the name is refused, the file does not
// open or it has no "Movies" chunk. The list is cleared only after all these checks.
bool CWindowPlayer::ReadPlayList(const nstl::string &playList)
{
	if (!NFile::IsDataRelativeName(playList))
	{
		GetConsoleOut() << "play list refused (outside the data folder): " << playList.c_str() << CConsoleStream::EndLine;
		return false;
	}
	CObj<IDataStream> stream = NFile::OpenRead(playList.c_str(), 1);
	if (!stream)
		return false;
	CObj<CXMLChunkSaver> reader = CreateXmlSaver(stream, XML_SAVER_READ, false);
	if (!reader || !reader->StartChunk("Movies", 0))
		return false;
	items.clear();
	const int count = reader->CountChunks();
	// Chunks are numbered from 1 and opened by number without a name, so the tag of an item does
	// not matter.
	for (int i = 1; i <= count; ++i)
	{
		if (!reader->StartChunk(nullptr, i))
			continue;
		SItem item;
		ReadItem(reader, &item);
		// Closed before the name is checked, so that a refused item still leaves the reader at the
		// level of the list.
		reader->FinishChunk();
		if (!NFile::IsDataRelativeName(item.szFileName))
		{
			GetConsoleOut() << "movie refused (outside the data folder): " << item.szFileName.c_str() << CConsoleStream::EndLine;
			continue;
		}
		items.push_back(item);
	}
	reader->FinishChunk();
	// Only the names just read get the extension: a list that stays as it was
	// keeps its names. Names stay data-relative; they are resolved when opened.
	for (SItem &item : items)
		item.szFileName += ".bik";
	return true;
}

void CWindowPlayer::Play(const nstl::string &playList)
{
	// The result is not used: when reading fails, the previous list stays and starts over from its
	// first item.
	ReadPlayList(playList);
	// A new list starts from its first item: whatever played is dropped.
	DropMovie();
	nCurrentItem = 0;
}

uint32_t CWindowPlayer::OpenFlags() const
{
	return HasCurrentItem() && items[size_t(nCurrentItem)].bSlideShowMode ? OPEN_SLIDE_SHOW : OPEN_ORDINARY;
}

// Leaves nCurrentItem alone, so the next Advance would open the same item again; callers that want
// another one set the index themselves.
void CWindowPlayer::DropMovie()
{
	if (pMovie)
		pMovie->Close();
	pMovie = nullptr;
	nFrameCounter = 0;
}

// Takes at most one step per call. When the last of three items finishes, the index goes from 2 to
// 3, HasCurrentItem fails and the window is left without a movie.
void CWindowPlayer::Advance()
{
	if (bPaused)
		return;
	if (pMovie)
	{
		if (pMovie->IsPlaying())
			return;
		pMovie = nullptr;
		nFrameCounter = 0;
		++nCurrentItem;
	}
	if (!HasCurrentItem())
		return;
	// Has to follow the step of the index above, because both the name and the open flags come
	// from the current item.
	pMovie = NGScene::CreateVideoPlayer(NFile::ResolvePath(items[size_t(nCurrentItem)].szFileName.c_str()), OpenFlags());
	nFrameCounter = 0;
	pMovie->Open();
	// A picture without a size could not be drawn: such a movie counts as not playing.
	const CTPoint<int32_t> size = pMovie->GetSize();
	// Closing makes IsPlaying false, so the next Advance goes on to the following item; unusable
	// movies are thus passed over one per call.
	if (pMovie->IsPlaying() && (size.x <= 0 || size.y <= 0))
		pMovie->Close();
}

void CWindowPlayer::Start()
{
	// Cleared before Advance, which returns at once while the window is paused.
	bPaused = false;
	// A movie paused through Pause would otherwise stay frozen while the
	// window says it is not paused.
	if (pMovie)
		pMovie->Pause(false);
	Advance();
	if (pMovie && !pMovie->IsPlaying())
		pMovie->Open();
}

bool CWindowPlayer::Stop()
{
	DropMovie();
	nCurrentItem = 0;
	return true;
}

bool CWindowPlayer::Pause(bool pause)
{
	if (!pMovie)
		return false;
	// Keeps the player's answer rather than the request, so the window counts as paused only if
	// the movie says so. Without a movie the flag stays as it was.
	bPaused = pMovie->Pause(pause);
	return bPaused;
}

void CWindowPlayer::SkipMovie()
{
	if (!HasCurrentItem() || !items[size_t(nCurrentItem)].bCanSkipMovie)
		return;
	DropMovie();
	// On the last item this moves the index past the end, and Advance then opens nothing. While
	// paused, Advance returns at once and the next movie waits.
	++nCurrentItem;
	Advance();
}

void CWindowPlayer::SkipSequence()
{
	if (!HasCurrentItem())
		return;
	// An item that may not end the list can still be skipped by itself, if its own flag allows it.
	if (!items[size_t(nCurrentItem)].bCanSkipSequence)
	{
		SkipMovie();
		return;
	}
	DropMovie();
	// Past the end there is no current item, so Advance stays idle until the index is set back.
	nCurrentItem = int32_t(items.size());
}

int32_t CWindowPlayer::GetFrame() const { return pMovie ? pMovie->GetFrame() : 0; }

void CWindowPlayer::GotoFrame(int32_t frame)
{
	if (pMovie)
		pMovie->GotoFrame(frame);
}

int32_t CWindowPlayer::GetFrameCount() const { return pMovie ? pMovie->GetFrameCount() : 0; }

void CWindowPlayer::Draw(NUI::IUIVisitor *visitor)
{
	if (!IsVisible())
		return;
	// The window draws itself first, so that the picture lies on top of it.
	CWindow::Draw(visitor);
	Advance();
	if (!pMovie)
		return;
	const CTPoint<int32_t> size = pMovie->GetSize();
	// Also protects the divisions by w and h below.
	if (size.x <= 0 || size.y <= 0)
		return;
	const float w = float(size.x);
	const float h = float(size.y);
	const CTRect<float> R = NUI::VirtualToScreenRect(GetScreenRect());
	const float W = R.right - R.left;
	const float H = R.bottom - R.top;
	SRectList picture;
	if (!pInstance || !pInstance->bKeepAspect)
		picture.Add(R.left, R.top, W, H, 0, 0, w, h, 0xFFFFFFFF);
	else
	{
		// The smaller scale makes the whole picture fit: 640 x 272 in 1024 x 768 gives min(1.6,
		// 2.82) = 1.6, so the picture is 1024 x 435.2, with ml = 0 and bars of mt = 166.4 above
		// and below.
		const float s = std::min(W / w, H / h);
		const float ml = (W - w * s) * 0.5f;
		const float mt = (H - h * s) * 0.5f;
		SRectList bars;
		bars.Add(R.left, R.top, ml, H, 0, 0, 0, 0, 0xFF000000);
		bars.Add(R.left, R.top, W, mt, 0, 0, 0, 0, 0xFF000000);
		bars.Add(R.right - ml, R.top, ml, H, 0, 0, 0, 0, 0xFF000000);
		bars.Add(R.left, R.bottom - mt, W, mt, 0, 0, 0, 0, 0xFF000000);
		// The bars go first and in one call; those on the axis that fits exactly have no area.
		visitor->DrawTexture(nullptr, DRAW_MODE, bars);
		picture.Add(R.left + ml, R.top + mt, w * s, h * s, 0, 0, w, h, 0xFFFFFFFF);
	}
	visitor->DrawTexture(pMovie.GetPtr(), DRAW_MODE, picture);
}

// A saved game is outside input: its movie names pass the data folder's rule
// as a play list's do, and the movie comes back closed on the current item's
// file, whatever file the saved movie named.
void CWindowPlayer::CheckLoadedItems()
{
	// Taken before the items are replaced. HasCurrentItem also covers a loaded index that is
	// negative or beyond the list.
	const nstl::string current = HasCurrentItem() ? items[size_t(nCurrentItem)].szFileName : nstl::string();
	nstl::vector<SItem> kept;
	for (const SItem &item : items)
	{
		if (NFile::IsDataRelativeName(item.szFileName))
			kept.push_back(item);
		else
			GetConsoleOut() << "movie refused (outside the data folder): " << item.szFileName.c_str() << CConsoleStream::EndLine;
	}
	// True only if no item at all was refused. A refusal can shift the indices, so the list then
	// restarts: with five items, index 3 and one refused, four remain and the index becomes 0,
	// even if the current item itself was kept.
	const bool currentKept = kept.size() == items.size();
	items = kept;
	if (!currentKept)
		nCurrentItem = 0;
	// The loaded player serves only to tell that there was a movie; it is dropped, and a new one
	// is made from the checked name.
	const bool hadMovie = pMovie != nullptr;
	pMovie = nullptr;
	nFrameCounter = 0;
	if (hadMovie && HasCurrentItem() && currentKept && !current.empty())
		pMovie = NGScene::CreateVideoPlayer(NFile::ResolvePath(current.c_str()), OpenFlags());
}

int CWindowPlayer::Serialize(IBinSaver &saver)
{
	saver.AddObj(1, &pInstance);
	saver.AddRecordRef(2, &pShared);
	saver.AddObj(3, &pMovie);
	saver.Add(4, &items);
	saver.Add(5, &nCurrentItem);
	saver.AddBase<NUI::CWindow>(this, 6);
	// Runs last, because it needs the items, the index and the movie already loaded.
	if (saver.IsReading())
		CheckLoadedItems();
	return 0;
}
} // namespace NWidgets
