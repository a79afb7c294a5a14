#pragma once
// The console output window: a read-only list of coloured lines drawn from
// the bottom up, the newest at the bottom, 20 virtual units apart. It keeps
// only as many lines as fit into its height (cut once a frame) and scrolls
// back by pages of 7 lines; while scrolled back a row of carets marks the
// bottom. The debug output windows are made of it.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "ui/ml_parser.h"
#include "ui/widget_records.h"
#include "ui/window.h"

namespace NWidgets
{
// Reached from the window's IWindow by a cast.
class IConsoleOutput
{
public:
	// Appends a line; the view keeps its scroll.
	virtual void AddLine(const nstl::wstring &text, int32_t colour) = 0;
	// back: a page towards older lines while 12 more remain; forward: a page
	// towards the newest, or to the newest itself from the last two pages.
	virtual void Scroll(bool back) = 0;
	virtual void ScrollToEnd() = 0;
	virtual void ScrollToTop() = 0;
	virtual void Clear() = 0;

protected:
	~IConsoleOutput() = default;
};

// A coloured line and its mark-up, laid out when the line was added.
struct SConsoleOutputLine
{
	nstl::wstring text;
	int32_t colour = -1;
	CObj<NUI::IML> pText; // shared by clones

	// Chunk 1 the text, data 2 the colour, 3 the mark-up.
	int Serialize(IBinSaver &saver);
};

// Rows, pages and the scrolled-back marker the console windows share.
namespace NConsoleView
{
constexpr float ROW_HEIGHT = 20;
constexpr int32_t PAGE_LINES = 7;
constexpr int32_t KEEP_BELOW = 12;
constexpr int32_t SEPARATOR_LENGTH = 103;
// More than any console holds; a loaded scroll above it is damage.
constexpr int32_t MAX_SCROLL = 1 << 24;

// "<color=AARRGGBB>" of the colour.
nstl::wstring ColourTag(int32_t colour);
NUI::IML *MakeSeparator();
// The new scroll after a page back or forward over count lines.
int32_t PageBack(int32_t scroll, int32_t count);
int32_t PageForward(int32_t scroll);
} // namespace NConsoleView

class CWindowConsoleOutput : public NUI::CWindow, public IConsoleOutput
{
	OBJECT_BASIC_METHODS(CWindowConsoleOutput);

public:
	static constexpr uint32_t CLASS_ID = 0x11095B00;

	CWindowConsoleOutput() = default;

	void AddLine(const nstl::wstring &text, int32_t colour) override;
	void Scroll(bool back) override;
	void ScrollToEnd() override { nScroll = 0; }
	void ScrollToTop() override;
	void Clear() override;

	void InitByDesc(const NDb::SUIDesc *record) override;
	void ResetState() override;
	void Segment(int32_t elapsed) override;
	void Draw(NUI::IUIVisitor *visitor) override;
	NDb::SWindow *GetInstanceDesc() const override { return pInstance.GetPtr(); }

	const nstl::vector<SConsoleOutputLine> &GetLines() const { return lines; }
	int32_t GetScroll() const { return nScroll; }

	int Serialize(IBinSaver &saver) override;

private:
	int32_t LineCount() const { return static_cast<int32_t>(lines.size()); }

	NDb::CRecordRef<NDb::SWindowConsoleOutputShared> pShared;
	CObj<NDb::SWindowConsoleOutput> pInstance;
	CObj<NUI::IML> pSeparator;
	nstl::vector<SConsoleOutputLine> lines;
	int32_t nScroll = 0;
};
} // namespace NWidgets
