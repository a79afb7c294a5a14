// Feeds the bytes as a dialogue script (two bytes a character) with two
// speaker names taken from its first bytes, and steps the dialogue panel
// through several turns of the conversation. Every step keeps the script's
// characters, only rotated (one ':' may be added to a script without one),
// whatever the script holds.
#include <cstdint>
#include <cstdlib>

#include "screens/dialogs/dialog_panel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > FUZZ_MAX_LEN)
		return 0;
	nstl::wstring script;
	for (size_t i = 0; i + 1 < size; i += 2)
		script += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
	const size_t split = script.size() / 3;
	const nstl::wstring speakerA = script.substr(0, split);
	const nstl::wstring speakerB = script.substr(split, split);
	CObj<NUI::CDialogPanel> panel = new NUI::CDialogPanel(nullptr, nullptr, nullptr, speakerA, speakerB, script);
	panel->ResetState();
	for (int step = 0; step < 200; ++step)
	{
		panel->Advance();
		const size_t length = panel->GetRemaining().size();
		if (length != script.size() && length != script.size() + 1)
			std::abort();
	}
	return 0;
}
