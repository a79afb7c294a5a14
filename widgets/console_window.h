#pragma once
// The in-game console: a window 240 units tall that waits above the top edge
// of its screen until the screen's "ShowConsole" sequence brings it down. It
// shows what the console buffer's general output receives, newest at the
// bottom, executes the lines its edit line sends on the command channel,
// keeps a history of them (Up and Down), scrolls back by pages and completes
// command and variable names with Tab. Every screen shows the same console
// window (the debug service owns it), so lines and history survive screen
// changes.
#include <cstdint>

#include "main/game_messages.h"
#include "misc/nstl/hash_map.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "ui/ml_parser.h"
#include "ui/widget_records.h"
#include "ui/window.h"
#include "widgets/console_output.h"
#include "widgets/edit_line.h"

namespace NWidgets
{
// The console's interface adds nothing to the window's.
class IConsole
{
protected:
	~IConsole() = default;
};

// A console line as the console saves it: 2 the text, data 3 the colour, 4 the mark-up.
struct SConsoleWindowLine : public SConsoleOutputLine
{
	int Serialize(IBinSaver &saver);
};

class CWindowConsole : public NUI::CWindow, public IConsole
{
	OBJECT_BASIC_METHODS(CWindowConsole);

public:
	static constexpr uint32_t CLASS_ID = 0x11075B82;
	static constexpr float HEIGHT = 240;
	// The text's left edge and the gap below the last row, virtual units.
	static constexpr float TEXT_LEFT = 20;
	static constexpr float BOTTOM_GAP = 40;
	static constexpr const char *SHOW_SEQUENCE = "ShowConsole";
	// Above every window a screen adds (message boxes, dialogs, the tooltip),
	// whenever they come: a parent draws its children in priority order.
	static constexpr int32_t PRIORITY = 0x7F000000;

	CWindowConsole();

	bool ProcessMessage(const SGameMessage &message) override;
	void InitByDesc(const NDb::SUIDesc *record) override;
	void ResetState() override;
	void Segment(int32_t elapsed) override;
	// Nothing while the screen draws the console itself, after everything
	// else it draws (SetDrawnLast).
	void Draw(NUI::IUIVisitor *visitor) override;
	// A screen that draws more than its window tree (a map, bars, models in
	// windows, the tooltip) draws the console last with DrawLast, so that
	// the window tree's drawing leaves it out.
	void SetDrawnLast(bool last) { drawnLast = last; }
	bool IsDrawnLast() const { return drawnLast; }
	void DrawLast(NUI::IUIVisitor *visitor);
	void Reposition(const CTRect<float> &parentRect) override;
	void SetParent(NUI::CWindow *window) override;
	NDb::SWindow *GetInstanceDesc() const override { return pInstance.GetPtr(); }

	// Runs a typed line: "@", "#" and "$" lines go to the channels 1, 0 and
	// 21 without their mark; any other line goes to the console registry.
	void ExecuteLine(const nstl::wstring &line);

	const nstl::vector<SConsoleWindowLine> &GetLines() const { return lines; }
	const nstl::vector<nstl::wstring> &GetHistory() const { return history; }
	int32_t GetScroll() const { return nScroll; }
	int32_t GetHistoryIndex() const { return nHistoryIndex; }
	CWindowEditLine *GetEditLine() const { return pEditLine.GetPtr(); }

	int Serialize(IBinSaver &saver) override;

private:
	bool OnShowConsole(const SGameMessage &message);
	bool OnChar(const SGameMessage &message);
	bool OnKey(const SGameMessage &message);
	bool OnFirstString(const SGameMessage &message);
	bool OnLastString(const SGameMessage &message);

	void Complete();
	void PreviousHistoryLine();
	void NextHistoryLine();
	// Appends every waiting line of the channel; a scrolled-back view keeps its place.
	void DrainOutput(int channel);
	void AppendLine(const nstl::wstring &text, int32_t colour);
	void FeedDebugWindows();
	int32_t LineCount() const { return static_cast<int32_t>(lines.size()); }

	NInput::CGMORegContainer observers;
	NDb::CRecordRef<NDb::SWindowConsoleShared> pShared;
	CObj<NDb::SWindowConsole> pInstance;
	CObj<NUI::IML> pSeparator;
	nstl::vector<SConsoleWindowLine> lines;
	nstl::vector<nstl::wstring> history;
	// Saved with the window but never filled.
	nstl::hash_map<nstl::string, uint8_t> names{10};
	CObj<CWindowEditLine> pEditLine;
	int32_t nReserved = 0;
	bool drawnLast = false;
	int32_t nScroll = 0;
	int32_t nHistoryIndex = 0;
};
} // namespace NWidgets
