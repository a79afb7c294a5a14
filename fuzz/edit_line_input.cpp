// Feeds the bytes as what a player does to an edit line: characters typed,
// keys, word moves, selection by keyboard and mouse, and clipboard text of
// any content pasted, on a line whose record (filter, length limit, scroll
// flag, margins, width) the first bytes choose. After every step the caret,
// the view and the selection must lie inside the text, a line with a limit
// must hold no more characters than the limit, and a mouse press and drag
// must leave the text as it was.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "main/game_messages.h"
#include "platform/clipboard.h"
#include "platform/debug_output.h"
#include "ui/ml_font.h"
#include "ui/tests/ml_test_font.h"
#include "widgets/edit_line.h"

namespace
{
class CFuzzClipboard : public NPlatform::IClipboard
{
public:
	bool HasText() const override { return !text.empty(); }
	bool GetText(std::u16string *out) const override
	{
		*out = text;
		return true;
	}
	bool SetText(const std::u16string &value) override
	{
		text = value;
		return true;
	}
	std::u16string text;
};

class CBytes
{
public:
	CBytes(const uint8_t *data, size_t size) : pData(data), nSize(size) {}
	bool Empty() const { return nAt >= nSize; }
	uint8_t Next() { return nAt < nSize ? pData[nAt++] : 0; }
	char16_t NextChar()
	{
		const uint8_t low = Next();
		return static_cast<char16_t>(low | (Next() << 8));
	}

private:
	const uint8_t *pData;
	size_t nSize;
	size_t nAt = 0;
};

void Send(NWidgets::CWindowEditLine *line, const char *message, int32_t value)
{
	line->ProcessMessage(NInput::MakeMessage(message, value, 0, GMK_KEY_WINDOW_EVENT));
}

void Check(const NWidgets::CWindowEditLine *line, int32_t maxLength)
{
	const int32_t length = static_cast<int32_t>(line->GetText().size());
	const int32_t caret = line->GetFirstVisible() + line->GetCaret();
	if (line->GetFirstVisible() < 0 || line->GetFirstVisible() > length || caret < 0 || caret > length)
		abort();
	if (line->GetSelectionStart() > length || line->GetSelectionEnd() > length)
		abort();
	if (maxLength >= 0 && length > maxLength)
		abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static const bool silenced = (NPlatform::SetDebugSink([](const char *) {}), true);
	(void)silenced;
	static NUITest::CFixedFontTable fonts;
	static CFuzzClipboard clipboard;
	NUI::IMLFontTable *previousFonts = NUI::GetMLFontTable();
	NUI::SetMLFontTable(&fonts);
	NPlatform::SetClipboard(&clipboard);
	clipboard.text.clear();

	CBytes bytes(data, size);
	CObj<NDb::SWindowEditLineShared> shared = new NDb::SWindowEditLineShared;
	shared->nCharacterFilter = bytes.Next() % 6;
	shared->nMaxLength = static_cast<int32_t>(bytes.Next() % 40) - 1;
	shared->bScrolls = bytes.Next() & 1;
	shared->nLeftMargin = bytes.Next() % 16;
	CObj<NDb::SWindowEditLine> record = new NDb::SWindowEditLine;
	record->shared = shared.GetPtr();
	{
		CObj<NWidgets::CWindowEditLine> line = new NWidgets::CWindowEditLine;
		line->InitByDesc(record);
		line->SetPlacement(10, 10, static_cast<float>(bytes.Next() + 8), 24, 0xF);
		line->SetFocus(true);
		static const int32_t KEYS[] = {8, 9, 13, 27, 35, 36, 37, 39, 46, 112};
		static const char *const COMMANDS[] = {
			"editline_wordleft", "editline_wordright", "editline_select_all", "editline_copy", "editline_cut", "editline_paste"};
		while (!bytes.Empty())
		{
			switch (bytes.Next() % 5)
			{
			case 0:
				Send(line, "win_char", bytes.NextChar());
				break;
			case 1:
				Send(line, "win_key", KEYS[bytes.Next() % 10]);
				break;
			case 2:
				Send(line, COMMANDS[bytes.Next() % 6], 0);
				break;
			case 3:
			{
				clipboard.text.clear();
				for (int32_t n = bytes.Next() % 24; n > 0; --n)
					clipboard.text += bytes.NextChar();
				Send(line, "editline_paste", 0);
				break;
			}
			default:
			{
				// Pressing and dragging select; they never change the text.
				const nstl::wstring before = line->GetText();
				const float x = static_cast<float>(bytes.Next());
				line->OnButtonDown(CVec2(x, 20), 1);
				line->OnMouseMove(CVec2(static_cast<float>(bytes.Next()), 20), 1);
				line->OnButtonUp(CVec2(x, 20), 1);
				if (line->GetText() != before)
					abort();
				break;
			}
			}
			Check(line, shared->nMaxLength);
		}
	}
	NPlatform::SetClipboard(nullptr);
	NUI::SetMLFontTable(previousFonts);
	return 0;
}
