#include "ui/window_context.h"

#include "misc/class_registry.h"

REGISTER_CLASS(0x11069C80, NUI::SWindowContext)

namespace NUI
{
int SWindowContext::Serialize(IBinSaver &saver)
{
	saver.Add(1, &text);
	if (saver.StartChunk(2, 1))
	{
		if (saver.StartChunk(1, 1))
		{
			sound.value.Serialize(saver);
			saver.FinishChunk();
		}
		else if (saver.IsReading())
			sound.value.SetRecordKey(0, 0);
		saver.Add(2, &sound.bSet);
		saver.FinishChunk();
	}
	saver.Add(3, &pair);
	saver.Add(4, &number);
	// The further texts and numbers are each nested once more, as the first
	// ones: text 2 to 5 as chunk 1 of chunks 5 to 8, numbers 2 and 3 as
	// chunk 4 of chunks 9 and 10.
	nstl::string *texts[] = {&szText2, &szText3, &szText4, &szText5};
	for (int i = 0; i < 4; ++i)
		if (saver.StartChunk(static_cast<uint8_t>(5 + i), 1))
		{
			saver.Add(1, texts[i]);
			saver.FinishChunk();
		}
	int32_t *numbers[] = {&nNumber2, &nNumber3};
	for (int i = 0; i < 2; ++i)
		if (saver.StartChunk(static_cast<uint8_t>(9 + i), 1))
		{
			saver.Add(4, numbers[i]);
			saver.FinishChunk();
		}
	return 0;
}
} // namespace NUI
