#include "widgets/console_window.h"

#include <cstdio>

#include "console/console_buffer.h"
#include "console/console_registry.h"
#include "console/console_stream.h"
#include "fileio/bin_saver.h"
#include "misc/singletons.h"
#include "misc/string_utils.h"
#include "ui/widget_interfaces.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"
#include "ui/window_interfaces.h"
#include "widgets/debug_windows.h"

namespace NWidgets
{
namespace
{
enum EConsoleKey : int32_t
{
	KEY_TAB = 9,
	KEY_PAGE_UP = 33,
	KEY_PAGE_DOWN = 34,
	KEY_UP = 38,
	KEY_DOWN = 40,
};
constexpr int32_t GRAVE_ACCENT = 96;
constexpr int COMMAND_CHANNEL = 3;
// The debug windows fed from the buffer: 0 and 1 are output windows, 2 to 5 text views.
constexpr int DEBUG_CHANNEL_BASE = 10;
constexpr int DEBUG_OUTPUT_WINDOWS = 2;
constexpr int DEBUG_WINDOWS = 6;
// Where lines marked with "@", "#" and "$" go instead of the registry.
constexpr int MARKED_CHANNEL_SCRIPT = 1;
constexpr int MARKED_CHANNEL_ZERO = 0;
constexpr int MARKED_CHANNEL_TEXT = 21;
constexpr int COMPLETION_HEADER_COLOUR = 3;

bool IsLeadingBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

bool StartsWith(const nstl::wstring &text, const nstl::wstring &prefix)
{
	if (prefix.size() > text.size())
		return false;
	for (size_t i = 0; i < prefix.size(); ++i)
		if (text[i] != prefix[i])
			return false;
	return true;
}
} // namespace

int SConsoleWindowLine::Serialize(IBinSaver &saver)
{
	saver.AddWString(2, &text);
	saver.Add(3, &colour);
	saver.AddObj(4, &pText);
	return 0;
}

CWindowConsole::CWindowConsole()
{
	observers.AddMemFunObserver<CWindowConsole>("show_console", &CWindowConsole::OnShowConsole);
	observers.AddMemFunObserver<CWindowConsole>("win_char", &CWindowConsole::OnChar);
	observers.AddMemFunObserver<CWindowConsole>("win_key", &CWindowConsole::OnKey);
	observers.AddMemFunObserver<CWindowConsole>("console_first_string", &CWindowConsole::OnFirstString);
	observers.AddMemFunObserver<CWindowConsole>("console_last_string", &CWindowConsole::OnLastString);
}

void CWindowConsole::InitByDesc(const NDb::SUIDesc *record)
{
	const NDb::SWindowConsole *desc = dynamic_cast<const NDb::SWindowConsole *>(record);
	pInstance = desc ? dynamic_cast<NDb::SWindowConsole *>(desc->Clone()) : nullptr;
	InitWindowByDesc(desc);
	SetPriority(PRIORITY);
	pShared = desc ? dynamic_cast<NDb::SWindowConsoleShared *>(desc->shared.GetPtr()) : nullptr;
	if (pShared && pShared->inputLine)
	{
		pEditLine = dynamic_cast<CWindowEditLine *>(NUI::CreateWindowByDesc(pShared->inputLine.GetPtr()));
		if (pEditLine)
			AddChild(pEditLine, false);
	}
	pSeparator = NConsoleView::MakeSeparator();
}

void CWindowConsole::ResetState()
{
	NUI::CWindow::ResetState();
	Show(false);
	if (NUI::IScreen *screen = GetScreen())
	{
		if (pShared)
			screen->CopyNamedSequence(SHOW_SEQUENCE, pShared->states);
		screen->RegisterForSegment(this, true);
	}
}

void CWindowConsole::Reposition(const CTRect<float> &parentRect)
{
	const float width = parentRect.right - parentRect.left;
	SetPlacement(0, -HEIGHT, width, HEIGHT, 15);
	if (pEditLine)
	{
		if (NDb::SWindow *edit = pEditLine->GetInstanceDesc())
		{
			edit->placement.vertical.Set(2);
			edit->placement.horizontal.Set(0);
		}
		pEditLine->SetPlacement(0, 0, width, 0, 4);
	}
	if (pSeparator)
		pSeparator->Parse(NUI::VirtualToScreenX(width));
	NUI::CWindow::Reposition(parentRect);
}

void CWindowConsole::SetParent(NUI::CWindow *window)
{
	NUI::CWindow *old = dynamic_cast<NUI::CWindow *>(GetParent());
	if (old && !old->IsContentsDestroyed() && old != window && IsVisible())
	{
		if (NUI::IScreen *screen = GetScreen())
			screen->StopNamedSequence(SHOW_SEQUENCE);
	}
	NUI::CWindow::SetParent(window);
}

bool CWindowConsole::ProcessMessage(const SGameMessage &message)
{
	if (!IsVisible())
		return false;
	if (observers.ProcessEvent(message, this))
		return true;
	return NUI::CWindow::ProcessMessage(message);
}

bool CWindowConsole::OnShowConsole(const SGameMessage &)
{
	NUI::IScreen *screen = GetScreen();
	if (!screen)
		return false;
	screen->RunNamedReaction(SHOW_SEQUENCE, this, nullptr, false, 0);
	return true;
}

bool CWindowConsole::OnChar(const SGameMessage &message) { return message.value == GRAVE_ACCENT; }

bool CWindowConsole::OnKey(const SGameMessage &message)
{
	switch (message.value)
	{
	case KEY_TAB:
		Complete();
		return true;
	case KEY_PAGE_UP:
		nScroll = nScroll + NConsoleView::KEEP_BELOW < LineCount() ? nScroll + NConsoleView::PAGE_LINES
																	 : std::max(LineCount() - NConsoleView::PAGE_LINES, 0);
		return true;
	case KEY_PAGE_DOWN:
		nScroll = NConsoleView::PageForward(nScroll);
		return true;
	case KEY_UP:
		PreviousHistoryLine();
		return true;
	case KEY_DOWN:
		NextHistoryLine();
		return true;
	default:
		return false;
	}
}

bool CWindowConsole::OnFirstString(const SGameMessage &)
{
	if (LineCount() > NConsoleView::KEEP_BELOW)
		nScroll = LineCount() - NConsoleView::PAGE_LINES;
	return true;
}

bool CWindowConsole::OnLastString(const SGameMessage &)
{
	nScroll = 0;
	return true;
}

void CWindowConsole::Complete()
{
	if (!pEditLine)
		return;
	const nstl::wstring prefix = pEditLine->GetText();
	if (prefix.empty())
		return;
	nstl::vector<nstl::string> names;
	NGlobal::ListNames(&names);
	nstl::vector<nstl::wstring> matches;
	for (const nstl::string &name : names)
	{
		const nstl::wstring wide = NStr::ToWideString(name);
		if (StartsWith(wide, prefix))
			matches.push_back(wide);
	}
	if (matches.empty())
		return;
	if (matches.size() == 1)
	{
		pEditLine->SetText(matches[0] + u" ");
		return;
	}
	CConsoleStream &out = GetConsoleStream(CONSOLE_CHANNEL_GENERAL);
	out << static_cast<EConsoleColor>(COMPLETION_HEADER_COLOUR) << "Commands( " << static_cast<int>(matches.size()) << " ):"
		<< CConsoleStream::EndLine;
	nstl::wstring common = matches[0];
	for (const nstl::wstring &match : matches)
	{
		nstl::string name;
		NStr::ToNarrow(name, match);
		const NGlobal::CValue value = NGlobal::GetVar(name.c_str(), NGlobal::CValue(0));
		char number[64];
		snprintf(number, sizeof(number), "%g", double(value.GetFloat()));
		out << "\t" << match << " string = '" << value.GetString() << "' float = '" << number << "'" << CConsoleStream::EndLine;
		size_t same = 0;
		while (same < common.size() && same < match.size() && common[same] == match[same])
			++same;
		common.resize(same);
	}
	pEditLine->SetText(common);
}

void CWindowConsole::PreviousHistoryLine()
{
	if (!pEditLine || history.empty())
		return;
	const int32_t size = static_cast<int32_t>(history.size());
	if (nHistoryIndex < 0 || nHistoryIndex >= size)
		nHistoryIndex = size;
	if (nHistoryIndex > 0)
		--nHistoryIndex;
	pEditLine->SetText(history[nHistoryIndex]);
}

void CWindowConsole::NextHistoryLine()
{
	if (!pEditLine || history.empty())
		return;
	const int32_t size = static_cast<int32_t>(history.size());
	if (nHistoryIndex < 0 || nHistoryIndex >= size - 1)
		return;
	++nHistoryIndex;
	pEditLine->SetText(history[nHistoryIndex]);
}

void CWindowConsole::AppendLine(const nstl::wstring &text, int32_t colour)
{
	if (nScroll != 0)
		++nScroll;
	SConsoleWindowLine line;
	line.text = text;
	line.colour = colour;
	line.pText = NUI::CreateCML();
	line.pText->SetText(text);
	line.pText->Parse(NUI::VirtualToScreenX(1024));
	lines.push_back(line);
}

void CWindowConsole::DrainOutput(int channel)
{
	IConsoleBuffer *buffer = GetConsoleBuffer();
	if (!buffer)
		return;
	uint32_t colour = 0;
	while (const char16_t *text = buffer->ReadW(channel, &colour))
		AppendLine(nstl::wstring(text), static_cast<int32_t>(colour));
}

void CWindowConsole::ExecuteLine(const nstl::wstring &line)
{
	nHistoryIndex = -1;
	size_t start = 0;
	while (start < line.size() && IsLeadingBlank(line[start]))
		++start;
	if (start == line.size())
		return;
	const nstl::wstring rest = line.substr(start + 1);
	int channel = -1;
	switch (line[start])
	{
	case u'@':
		channel = MARKED_CHANNEL_SCRIPT;
		break;
	case u'#':
		channel = MARKED_CHANNEL_ZERO;
		break;
	case u'$':
		channel = MARKED_CHANNEL_TEXT;
		break;
	default:
		NGlobal::ProcessCommandLine(line);
		return;
	}
	if (IConsoleBuffer *buffer = GetConsoleBuffer())
		buffer->WriteW(channel, rest, CONSOLE_WHITE, false);
}

void CWindowConsole::Segment(int32_t)
{
	DrainOutput(CONSOLE_CHANNEL_GENERAL);
	IConsoleBuffer *buffer = GetConsoleBuffer();
	if (buffer)
	{
		uint32_t colour = 0;
		while (const char16_t *text = buffer->ReadW(COMMAND_CHANNEL, &colour))
		{
			// The text lives only until the next read.
			const nstl::wstring command(text);
			history.push_back(command);
			AppendLine(command, static_cast<int32_t>(colour));
			ExecuteLine(command);
			DrainOutput(CONSOLE_CHANNEL_GENERAL);
		}
	}
	FeedDebugWindows();
}

void CWindowConsole::FeedDebugWindows()
{
	IConsoleBuffer *buffer = GetConsoleBuffer();
	IDebugSingleton *debug = GetSingleton<IDebugSingleton>(IDebugSingleton::SINGLETON_ID);
	if (!buffer || !debug)
		return;
	for (int i = 0; i < DEBUG_WINDOWS; ++i)
	{
		NUI::IWindow *window = debug->GetDebugWindow(i);
		const int channel = DEBUG_CHANNEL_BASE + i;
		uint32_t colour = 0;
		if (i < DEBUG_OUTPUT_WINDOWS)
		{
			IConsoleOutput *output = dynamic_cast<IConsoleOutput *>(window);
			if (!output)
				continue;
			while (const char16_t *text = buffer->ReadW(channel, &colour))
				output->AddLine(nstl::wstring(text), static_cast<int32_t>(colour));
		}
		else
		{
			NUI::ITextView *view = dynamic_cast<NUI::ITextView *>(window);
			if (!view)
				continue;
			while (const char16_t *text = buffer->ReadW(channel, &colour))
				view->SetText(text);
		}
	}
}

void CWindowConsole::Draw(NUI::IUIVisitor *visitor)
{
	if (!drawnLast)
		DrawLast(visitor);
}

void CWindowConsole::DrawLast(NUI::IUIVisitor *visitor)
{
	NUI::CWindow::Draw(visitor);
	if (!IsVisible())
		return;
	const CTRect<float> rect = GetAbsoluteRect();
	const CTRect<float> clip = NUI::VirtualToScreenRect(rect);
	int32_t y = static_cast<int32_t>(rect.bottom - BOTTOM_GAP);
	const int32_t row = static_cast<int32_t>(NConsoleView::ROW_HEIGHT);
	auto at = [&](int32_t top) { return NUI::VirtualToScreenPoint(CVec2(TEXT_LEFT, float(top))); };
	if (nScroll != 0)
	{
		y -= row;
		if (pSeparator)
			visitor->DrawText(pSeparator, at(y), clip);
	}
	y -= row;
	if (nScroll >= LineCount())
		return;
	for (int32_t index = LineCount() - 1 - nScroll; index >= 0 && y >= 0; --index)
	{
		if (lines[index].pText)
			visitor->DrawText(lines[index].pText, at(y), clip);
		y -= row;
	}
}

int CWindowConsole::Serialize(IBinSaver &saver)
{
	saver.AddBase<NUI::CWindow>(this);
	saver.AddRecordRef(2, &pShared);
	saver.AddObj(3, &pInstance);
	saver.AddObj(4, &pSeparator);
	saver.AddVector(5, &lines);
	saver.AddStringVector(6, &history);
	saver.AddHashMap(7, &names);
	saver.AddObj(8, &pEditLine);
	saver.Add(9, &nReserved);
	saver.Add(10, &nScroll);
	saver.Add(11, &nHistoryIndex);
	// A damaged save must not turn the view's first line into one past the
	// end, nor make the paging overflow.
	if (saver.IsReading() && (nScroll < 0 || nScroll > NConsoleView::MAX_SCROLL))
		nScroll = 0;
	return 0;
}
} // namespace NWidgets
